// WAV and FLAC output for ombrolux-modplay.
#include "tools/modplay/sound_file.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <vector>

#include "sound/mixer.h"

#ifdef OMBROLUX_HAVE_FLAC
#include <FLAC/stream_encoder.h>
#endif

namespace {

// Bounds the scratch buffer however many frames a caller passes: 4096 stereo frames are 8192
// samples, or 32 KiB as 32-bit integers.
constexpr size_t CONVERT_FRAMES = 4096;

// Only `text` is lowered, so `suffix` must be given in lower case.
bool ends_with(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // Without this the index below would wrap round for a name shorter than the suffix.
    if (text.size() < n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + k])) != suffix[k]) return false;
    return true;
}

}  // namespace

// Looks at the name alone. A caller has to deal with `unknown` itself, since sound_open writes WAV
// for everything but flac.
sound_format format_of(const std::string& path) {
    if (ends_with(path, ".wav")) return sound_format::wav;
    if (ends_with(path, ".flac")) return sound_format::flac;
    return sound_format::unknown;
}

#ifdef OMBROLUX_HAVE_FLAC

// The encoder writes through the output file; it goes back to the start at
// the end to complete the stream's header when the file can seek.
struct flac_stream {
    FLAC__StreamEncoder* encoder = nullptr;
    output_file out;
    uint64_t at = 0;       // where the next write goes
    uint64_t length = 0;   // bytes in the file
    // Why the output failed. A callback can hand libFLAC just a status, so the reason waits here
    // and is preferred to the encoder's own state text.
    std::string error;
    // Kept between writes so its memory is reused.
    std::vector<FLAC__int32> samples;
};

namespace {

// Appends at the end of the file and overwrites anywhere before it. With 1000 bytes written, a
// seek to 26 and a write of 16 leave `at` at 42 and `length` at 1000, so the next append still
// needs a seek to 1000. A failed write moves neither.
FLAC__StreamEncoderWriteStatus on_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                        uint32_t, uint32_t, void* data) {
    flac_stream& s = *static_cast<flac_stream*>(data);
    const bool ok = s.at == s.length ? output_write(s.out, buffer, bytes, s.error)
                                     : output_write_at(s.out, s.at, buffer, bytes, s.error);
    if (!ok) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    s.at += bytes;
    s.length = std::max(s.length, s.at);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Moves nothing in the file; it just records where the next on_write goes. Output that cannot seek
// is refused here, which keeps `at` equal to `length`, so each write is an append.
FLAC__StreamEncoderSeekStatus on_seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
    flac_stream& s = *static_cast<flac_stream*>(data);
    if (!s.out.seekable) return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
    if (offset > s.length) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    s.at = offset;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus on_tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
    flac_stream& s = *static_cast<flac_stream*>(data);
    if (!s.out.seekable) return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
    *offset = s.at;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

constexpr unsigned FLAC_COMPRESSION = 5;  // libFLAC's default

}  // namespace

bool flac_available() { return true; }

// Shared by each failure path, by finish and by abandon; the null check makes a second call do
// nothing. The encoder holds a pointer to the stream as its callback data, so it is deleted first.
static void flac_close(sound_file& f) {
    if (!f.flac) return;
    if (f.flac->encoder) FLAC__stream_encoder_delete(f.flac->encoder);
    output_abandon(f.flac->out);
    delete f.flac;
    f.flac = nullptr;
}

static bool flac_open(sound_file& f, const std::string& path, int rate, std::string& error) {
    f.flac = new flac_stream;
    flac_stream& s = *f.flac;
    s.encoder = FLAC__stream_encoder_new();
    if (!s.encoder) {
        error = "out of memory for the FLAC encoder";
        flac_close(f);
        return false;
    }
    // libFLAC takes settings only before the encoder is initialised.
    FLAC__stream_encoder_set_channels(s.encoder, unsigned(f.channels));
    FLAC__stream_encoder_set_bits_per_sample(s.encoder, unsigned(8 * f.bytes_per_sample));
    FLAC__stream_encoder_set_sample_rate(s.encoder, unsigned(rate));
    FLAC__stream_encoder_set_compression_level(s.encoder, FLAC_COMPRESSION);
    // Has to be open before the initialisation below, which already writes the start of the stream
    // through on_write.
    if (!output_open(s.out, path, error)) {
        flac_close(f);
        return false;
    }
    if (FLAC__stream_encoder_init_stream(s.encoder, on_write, on_seek, on_tell, nullptr, &s) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        error = s.error.empty() ? "the FLAC encoder refuses these settings" : s.error;
        flac_close(f);
        return false;
    }
    return true;
}

static bool flac_write(sound_file& f, const uint8_t* frames, size_t count, std::string& error) {
    flac_stream& s = *f.flac;
    const size_t per_frame = size_t(f.channels);
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(CONVERT_FRAMES, count - done);
        // 10000 frames go through as 4096, 4096 and 1808.
        s.samples.resize(n * per_frame);
        for (size_t k = 0; k < n * per_frame; ++k) {
            const size_t at = done * per_frame + k;
            if (f.bytes_per_sample == 2) {
                // Copied bytewise because `frames` need not be aligned for 16-bit access.
                int16_t v;
                std::memcpy(&v, frames + 2 * at, 2);
                s.samples[k] = v;
            } else {
                // FLAC samples are signed: 0 becomes -128, 128 becomes 0 and 255 becomes 127.
                s.samples[k] = int(frames[at]) - U8_SILENCE;
            }
        }
        if (!FLAC__stream_encoder_process_interleaved(s.encoder, s.samples.data(), unsigned(n))) {
            // The text is copied out before flac_close frees both places it can come from.
            error = s.error.empty() ? FLAC__stream_encoder_get_resolved_state_string(s.encoder) : s.error;
            flac_close(f);
            return false;
        }
        done += n;
    }
    return true;
}

static bool flac_finish(sound_file& f, std::string& error) {
    flac_stream& s = *f.flac;
    // Flushes the samples still held and completes the header through the callbacks, so it must
    // come before the commit.
    if (!FLAC__stream_encoder_finish(s.encoder)) {
        error = s.error.empty() ? FLAC__stream_encoder_get_resolved_state_string(s.encoder) : s.error;
        flac_close(f);
        return false;
    }
    const bool ok = output_commit(s.out, error);
    flac_close(f);
    return ok;
}

#else

struct flac_stream {};
bool flac_available() { return false; }
static void flac_close(sound_file&) {}
// Fails each FLAC open, so the write and finish stubs below exist just to let the shared code
// compile.
static bool flac_open(sound_file&, const std::string&, int, std::string& error) {
    error = "this build has no FLAC encoder (libFLAC was not found)";
    return false;
}
static bool flac_write(sound_file&, const uint8_t*, size_t, std::string&) { return false; }
static bool flac_finish(sound_file&, std::string&) { return false; }

#endif

bool sound_open(sound_file& f, const std::string& path, sound_format format, int rate, int bytes_per_sample,
                int channels, std::string& error) {
    // Overwrites the old state without releasing it: a file still open in `f` must be finished or
    // abandoned first.
    f = sound_file{};
    f.format = format;
    f.channels = channels;
    f.bytes_per_sample = bytes_per_sample;
    if (format == sound_format::flac) return flac_open(f, path, rate, error);
    return wav_open(f.wav, path, rate, bytes_per_sample, error, channels);
}

bool sound_write(sound_file& f, const uint8_t* frames, size_t count, std::string& error) {
    if (f.format == sound_format::flac) return flac_write(f, frames, count, error);
    // Single bytes have no order to correct, and little-endian 16-bit samples already match WAV.
    if (f.bytes_per_sample == 1 || std::endian::native == std::endian::little)
        return wav_write(f.wav, frames, count, error);
    // WAV holds 16-bit samples little-endian.
    std::vector<uint8_t> swapped(frames, frames + count * size_t(f.channels) * 2);
    for (size_t k = 0; k + 1 < swapped.size(); k += 2) std::swap(swapped[k], swapped[k + 1]);
    return wav_write(f.wav, swapped.data(), count, error);
}

bool sound_finish(sound_file& f, std::string& error) {
    if (f.format == sound_format::flac) return flac_finish(f, error);
    return wav_finish(f.wav, error);
}

// Also fine after a failed FLAC call, which leaves the stream pointer null.
void sound_abandon(sound_file& f) {
    if (f.format == sound_format::flac) flac_close(f);
    else wav_abandon(f.wav);
}
