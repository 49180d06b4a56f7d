#include "platform/mixer_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr const char* MIXER_DEVICE = "/dev/sound/mixer";
// OSS ioctl numbers for the PCM channel (read and write of an int).
constexpr unsigned long SOUND_MIXER_READ_PCM = 0x80044d04;
constexpr unsigned long SOUND_MIXER_WRITE_PCM = 0xc0044d04;
}  // namespace

bool mixer_read_pcm(int* value) {
    const int fd = open(MIXER_DEVICE, O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ioctl(fd, SOUND_MIXER_READ_PCM, value) >= 0;
    close(fd);
    return ok;
}

bool mixer_write_pcm(int value) {
    const int fd = open(MIXER_DEVICE, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ioctl(fd, SOUND_MIXER_WRITE_PCM, &value) >= 0;
    close(fd);
    return ok;
}
