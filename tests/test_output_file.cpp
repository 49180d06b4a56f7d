// The tools' output files: what each kind of path becomes, and that a failed
// or abandoned write leaves the folder as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "output/output_file.h"
#include "output/png_image.h"
#include "output/wav_writer.h"

namespace fs = std::filesystem;

namespace {

int (*const reserve_room_as_built)(int, off_t) = output_reserve_room;

// Gives a test a folder of its own, removed with the object even when an ASSERT leaves the test
// early. As nothing else writes there, names() shows exactly what the test and the writer left
// behind.
struct scratch_folder {
    fs::path dir;
    scratch_folder() {
        std::string pattern = (fs::temp_directory_path() / "ombrolux-out-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the writable buffer of a named string.
        dir = mkdtemp(pattern.data());
    }
    ~scratch_folder() { fs::remove_all(dir); }
    // Directory order is unspecified; a set makes the comparisons independent of it. Subfolders
    // are listed but not entered.
    std::set<std::string> names() const {
        std::set<std::string> all;
        for (const auto& e : fs::directory_iterator(dir)) all.insert(e.path().filename().string());
        return all;
    }
};

// A file that cannot be opened reads as empty. On a pipe this returns only when the writer has
// closed its end.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

TEST(OutputFile, EachKindOfPathGetsTheBytesAndKeepsItsNature) {
    scratch_folder s;
    const fs::path regular = s.dir / "old.bin", target = s.dir / "target.bin", link = s.dir / "link.bin",
                   fresh = s.dir / "new.bin";
    put(regular, "old contents, longer than the new");
    // A mode unlike the usual 0644 of a new file, so that keeping it can be told from creating
    // afresh.
    chmod(regular.c_str(), 0640);
    put(target, "old target");
    // A relative target counts from the link's folder, not from the working directory.
    fs::create_symlink("target.bin", link);

    for (const fs::path& p : {regular, fresh, link}) {
        std::string error;
        ASSERT_TRUE(output_write_whole(p.string(), "new", 3, error)) << p << ": " << error;
        // The old contents were longer than three bytes, so a write without truncation would leave
        // a tail that shows here.
        EXPECT_EQ(contents(p), "new") << p;
    }
    EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced by a file";
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(fs::status(regular).permissions(), fs::perms(0640)) << "a replaced file keeps its mode";
    EXPECT_EQ(s.names(), (std::set<std::string>{"old.bin", "target.bin", "link.bin", "new.bin"}))
        << "a temporary file was left behind";
}

// A link whose target does not exist yet: the target is made the usual way,
// under a temporary name in its own folder, so an abandoned write leaves no
// partial target; the link stays a link, even through a second link.
TEST(OutputFile, ADanglingSymlinkGetsItsTargetOnlyWhenComplete) {
    scratch_folder s;
    fs::create_directory(s.dir / "sub");
    const fs::path target = s.dir / "sub" / "target.wav", link = s.dir / "link.wav", second = s.dir / "second.wav";
    fs::create_symlink("sub/target.wav", link);
    // Two hops: second.wav leads to link.wav, which leads to sub/target.wav.
    fs::create_symlink("link.wav", second);
    for (const fs::path& p : {link, second}) {
        std::string error;
        output_file f;
        ASSERT_TRUE(output_open(f, p.string(), error)) << p << ": " << error;
        ASSERT_TRUE(output_write(f, "half", 4, error)) << error;
        EXPECT_FALSE(fs::exists(target)) << p << ": the target was written in place";
        // A rename replaces a file in one step only within a file system, so the temporary file
        // belongs beside the final target, not beside the link.
        EXPECT_EQ(fs::path(f.temp_path).parent_path(), target.parent_path()) << p;
        output_abandon(f);
        // The target is still missing after this, so the second pass starts from a dangling link
        // too.
        EXPECT_TRUE(fs::is_empty(s.dir / "sub")) << p;
    }
    std::string error;
    ASSERT_TRUE(output_write_whole(second.string(), "whole", 5, error)) << error;
    EXPECT_EQ(contents(target), "whole");
    EXPECT_TRUE(fs::is_symlink(link) && fs::is_symlink(second));

    const fs::path loop = s.dir / "loop";
    // The link names itself, so following it never arrives at a file.
    fs::create_symlink("loop", loop);
    EXPECT_FALSE(output_write_whole(loop.string(), "x", 1, error)) << "a loop of links is no output";
    EXPECT_TRUE(fs::is_symlink(loop));
}

// A replacing rename takes only the old file's permission bits; a file with
// several names gets the new content in place once it is complete, so every
// name sees it (and a set-user-ID program overwritten with data loses the bit).
TEST(OutputFile, ReplacementKeepsPermissionsOnlyAndHardLinksShareTheContent) {
    scratch_folder s;
    const fs::path single = s.dir / "single", a = s.dir / "a", b = s.dir / "b";
    put(single, "old");
    // Set-user-ID plus 0755; only the 0755 may reach the new file.
    chmod(single.c_str(), 04755);
    put(a, "old contents, longer than the new");
    fs::create_hard_link(a, b);
    // Both set-ID bits plus 0750, for the in-place case.
    chmod(a.c_str(), 06750);
    struct stat before;
    ASSERT_EQ(stat(a.c_str(), &before), 0);

    std::string error;
    ASSERT_TRUE(output_write_whole(single.string(), "new", 3, error)) << error;
    EXPECT_EQ(fs::status(single).permissions(), fs::perms(0755));

    output_file f;
    ASSERT_TRUE(output_open(f, a.string(), error)) << error;
    ASSERT_TRUE(output_write(f, "new", 3, error)) << error;
    // The write has succeeded but is not committed, so the other name must still show the old
    // bytes.
    EXPECT_EQ(contents(b), "old contents, longer than the new") << "the content changed before it was complete";
    ASSERT_TRUE(output_commit(f, error)) << error;
    EXPECT_EQ(contents(a), "new");
    EXPECT_EQ(contents(b), "new") << "the other name kept the old content";
    struct stat after;
    ASSERT_EQ(stat(a.c_str(), &after), 0);
    // The same inode proves that the file was rewritten in place; a rename would have left b alone
    // on the old one.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0750u);
    EXPECT_EQ(s.names(), (std::set<std::string>{"single", "a", "b"})) << "a temporary file was left behind";
}

// A file with several names gets its new content in place, so the room for
// all of it is reserved before a byte changes: where the disk cannot give it
// (standing in for a full disk here), both names keep the old content and the
// commit fails with the reason; with room, both get the new content.
namespace {
struct reservation {
    off_t length = -1;
    std::string content_then;  // the other name's content when the room was asked for
    int answer = 0;
    fs::path other;
};
reservation asked;
int recording_reserve(int, off_t length) {
    asked.length = length;
    asked.content_then = contents(asked.other);
    return asked.answer;
}
}  // namespace

TEST(OutputFile, AHardLinkedFileKeepsItsContentWhenNoRoomIsLeft) {
    const std::string old_short = "old", old_long(5000, 'o'), new_short = "new", new_long(70000, 'n');
    const struct {
        const char* what;
        const std::string& before;
        const std::string& after;
        int answer;
    } cases[] = {
        {"a full disk, longer content", old_short, new_long, ENOSPC},
        {"a full disk, shorter content", old_long, new_short, ENOSPC},
        {"a quota reached", old_short, new_long, EDQUOT},
        {"room enough, longer content", old_short, new_long, 0},
        {"room enough, shorter content", old_long, new_short, 0},
    };
    for (const auto& c : cases) {
        scratch_folder s;
        const fs::path a = s.dir / "a", b = s.dir / "b";
        put(a, c.before);
        fs::create_hard_link(a, b);
        asked = reservation{};
        asked.answer = c.answer;
        asked.other = b;
        output_reserve_room = recording_reserve;
        output_file f;
        std::string error;
        ASSERT_TRUE(output_open(f, a.string(), error)) << c.what << ": " << error;
        ASSERT_TRUE(output_write(f, c.after.data(), c.after.size(), error)) << c.what << ": " << error;
        const bool committed = output_commit(f, error);
        output_reserve_room = reserve_room_as_built;
        EXPECT_EQ(asked.length, off_t(c.after.size())) << c.what << ": the room asked for";
        EXPECT_EQ(asked.content_then, c.before) << c.what << ": the content changed before the room was there";
        EXPECT_EQ(committed, c.answer == 0) << c.what;
        if (c.answer != 0) {
            EXPECT_EQ(error, std::strerror(c.answer)) << c.what;
        }
        const std::string& want = c.answer == 0 ? c.after : c.before;
        EXPECT_TRUE(contents(a) == want && contents(b) == want) << c.what << ": the names hold " << contents(a).size()
                                                                << " and " << contents(b).size() << " bytes";
        EXPECT_EQ(s.names(), (std::set<std::string>{"a", "b"})) << c.what << ": a temporary file was left behind";
    }
}

TEST(OutputFile, DevicesAndFifosAreWrittenInPlace) {
    std::string error;
    // Renaming a temporary file over a device would replace the device node itself.
    ASSERT_TRUE(output_write_whole("/dev/null", "x", 1, error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Writes to /dev/full fail with "no space left"; systems without that device skip the check.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(output_write_whole("/dev/full", "x", 1, error)) << "a full device must fail";
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }

    scratch_folder s;
    const fs::path fifo = s.dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    // Opening a pipe for writing waits for a reader, so the reader needs its own thread or both
    // sides would wait forever.
    std::thread reader([&] { got = contents(fifo); });
    // The result is kept and checked after the join: an ASSERT returning here would destroy a
    // running thread and end the program.
    const bool ok = output_write_whole(fifo.string(), "through the pipe", 16, error);
    reader.join();
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(got, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(s.names(), std::set<std::string>{"pipe"});
}

TEST(OutputFile, DashIsStandardOutput) {
    scratch_folder s;
    const fs::path captured = s.dir / "stdout";
    // Text still in the stdio buffer would otherwise be flushed into the captured file.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    // Descriptor 1 now refers to the captured file as well, so this one is no longer needed.
    close(fd);
    std::string error;
    // Checked only once the real standard output is back, so that a failure message does not land
    // in the captured file.
    const bool ok = output_write_whole("-", "on stdout", 9, error);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(contents(captured), "on stdout");
    EXPECT_FALSE(fs::exists("-"));
}

TEST(OutputFile, FailureOrAbandonLeavesTheFolderAsItWas) {
    scratch_folder s;
    const fs::path existing = s.dir / "keep.bin";
    put(existing, "keep me");
    std::string error;

    output_file f;
    ASSERT_TRUE(output_open(f, existing.string(), error)) << error;
    ASSERT_TRUE(output_write(f, "half", 4, error)) << error;
    // The two names are keep.bin and the temporary file.
    EXPECT_EQ(s.names().size(), 2u) << "the temporary file sits beside the output";
    output_abandon(f);
    EXPECT_EQ(contents(existing), "keep me");

    EXPECT_FALSE(output_write_whole(s.dir.string(), "x", 1, error)) << "a folder is not an output file";
    // The parent folder does not exist, and the final listing shows that it was not created
    // either.
    EXPECT_FALSE(output_write_whole((s.dir / "missing" / "x").string(), "x", 1, error));
    const uint8_t pixel = 0;
    EXPECT_FALSE(write_png(s.dir.string(), &pixel, 1, 1, nullptr, &error));
    EXPECT_EQ(s.names(), std::set<std::string>{"keep.bin"});
}

// A program that ends through exit() on an error leaves no temporary file.
TEST(OutputFile, PartialsAreRemovedOnExit) {
    scratch_folder s;
    const fs::path out = s.dir / "out.bin";
    // The exit has to happen in a separate process, or it would end the test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        output_file f;
        std::string error;
        // Status 3 tells a failed setup from the expected 1, and _exit skips the exit handlers.
        if (!output_open(f, out.string(), error) || !output_write(f, "partial", 7, error)) _exit(3);
        // std::exit runs exit handlers but not the destructors of locals, so the clean-up cannot
        // rely on f being destroyed; for the same reason the child does not remove the scratch
        // folder.
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The message is evaluated only on failure, when there is a first name to show.
    EXPECT_TRUE(s.names().empty()) << *s.names().begin();
}

// Through a pipe the header cannot be completed at the end: its sizes say
// "unknown length"; in a file they count the samples.
TEST(OutputFile, WavHeaderSizesInFileAndPipe) {
    scratch_folder s;
    const fs::path file = s.dir / "a.wav", fifo = s.dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const uint8_t samples[6] = {1, 0, 2, 0, 3, 0};
    // An ASSERT in here leaves only the lambda; the test itself goes on.
    auto render = [&](const fs::path& p) {
        wav_writer w;
        std::string error;
        ASSERT_TRUE(wav_open(w, p.string(), 44100, 2, error)) << error;
        ASSERT_TRUE(wav_write(w, samples, 3, error)) << error;
        ASSERT_TRUE(wav_finish(w, error)) << error;
    };
    std::string piped;
    std::thread reader([&] { piped = contents(fifo); });
    render(fifo);
    reader.join();
    render(file);
    const std::string filed = contents(file);
    // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended where char is signed.
    auto le32 = [](const std::string& b, size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    // A 44-byte header and 6 bytes of samples; the fixed offsets below rely on this size.
    ASSERT_EQ(filed.size(), 50u);
    ASSERT_EQ(piped.size(), 50u);
    EXPECT_EQ(le32(filed, 40), 6u);
    // The size at offset 4 leaves out the first 8 bytes of the file: 50 - 8 = 42. The one at 40
    // counts the sample bytes alone.
    EXPECT_EQ(le32(filed, 4), 42u);
    EXPECT_EQ(le32(piped, 40), 0xFFFFFFFFu);
    EXPECT_EQ(le32(piped, 4), 0xFFFFFFFFu);
    EXPECT_EQ(filed.substr(44), piped.substr(44));
}
