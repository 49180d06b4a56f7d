// ombrolux-modplay's render engine beyond one plain run: the song played
// several times, a fade-out, FLAC output decoded back, and seeking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef OMBROLUX_HAVE_FLAC
#include <FLAC/stream_decoder.h>
#endif

#include "core/shared_rand.h"
#include "sound/loader.h"
#include "sound/pt_driver.h"
#include "tools/modplay/render.h"
#include "tools/modplay/sound_file.h"

namespace {

const std::string kept = std::string(OMBROLUX_CORPUS_DIR) + "/mods/";
const std::string shared = std::string(OMBROLUX_SHARED_CORPUS_DIR) + "/mods/";

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The module from tests/data or the shared corpus; empty when in neither.
std::vector<uint8_t> module_bytes(const std::string& file) {
    std::vector<uint8_t> m = read_file(kept + file);
    return m.empty() ? read_file(shared + file) : m;
}

// One loaded song: the buffer the loader converted stays alive with it.
struct song {
    std::vector<uint8_t> bytes;
    render_engine engine;
};

// Loads `file` afresh (as a new process would) and starts the engine;
// `setup` may change the engine before the first tick.
bool start(song& s, const std::string& file, render_settings settings = {},
           void (*setup)(render_engine&) = nullptr) {
    s.bytes = module_bytes(file);
    if (s.bytes.empty()) return false;
    EXPECT_EQ(pt_offlinedriver(settings.rate), 1);
    reset_shared_rand();
    EXPECT_EQ(pt_loadmodchecked(s.bytes.data(), s.bytes.size()), 1) << file << ": " << load_error;
    s.engine = render_engine{};
    if (setup) setup(s.engine);
    EXPECT_TRUE(render_start(s.engine, settings)) << file;
    return true;
}

std::vector<uint8_t> render_all(render_engine& e) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> block(size_t(4096) * size_t(e.frame_bytes()));
    for (;;) {
        const size_t n = render_fill(e, block.data(), 4096);
        out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(n * size_t(e.frame_bytes())));
        e.pending_rows.clear();
        if (n < 4096) return out;
    }
}

TEST(ModplayEngine, LoopPlaysTheSongAgainFromWhereItComesBack) {
    song once, twice;
    if (!start(once, "xmp_blue_damage.mod")) GTEST_SKIP() << "no xmp_blue_damage.mod";
    const std::vector<uint8_t> one = render_all(once.engine);
    start(twice, "xmp_blue_damage.mod", {}, [](render_engine& e) { e.repeats = 2; });
    const std::vector<uint8_t> two = render_all(twice.engine);
    // The first time round is the plain render; the second goes on from it,
    // no longer than the first (a restart position may skip the opening).
    ASSERT_GT(two.size(), one.size());
    EXPECT_LE(two.size(), 2 * one.size());
    EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin()));
    EXPECT_EQ(twice.engine.passes, 2u);
}

TEST(ModplayEngine, FadeScalesTheLastFramesDownToSilence) {
    constexpr uint64_t LIMIT = 44100;
    constexpr uint64_t FADE = 11025;
    song plain, faded;
    render_settings mono;
    mono.stereo = false;
    if (!start(plain, "xmp_blue_damage.mod", mono, [](render_engine& e) { e.sample_limit = LIMIT; }))
        GTEST_SKIP() << "no xmp_blue_damage.mod";
    const std::vector<uint8_t> a = render_all(plain.engine);
    start(faded, "xmp_blue_damage.mod", mono, [](render_engine& e) {
        e.sample_limit = LIMIT;
        e.fade_end = LIMIT;
        e.fade_frames = FADE;
    });
    const std::vector<uint8_t> b = render_all(faded.engine);
    ASSERT_EQ(a.size(), 2 * LIMIT);
    ASSERT_EQ(b.size(), a.size());
    const auto at = [](const std::vector<uint8_t>& v, uint64_t k) {
        int16_t x;
        std::memcpy(&x, &v[2 * k], 2);
        return int64_t(x);
    };
    int sounding = 0;
    for (uint64_t k = 0; k < LIMIT; ++k) {
        const int64_t left = k < LIMIT - FADE ? int64_t(FADE) : int64_t(LIMIT - k);
        ASSERT_EQ(at(b, k), at(a, k) * left / int64_t(FADE)) << "frame " << k;
        sounding += k >= LIMIT - FADE && at(a, k) != 0;
    }
    EXPECT_GT(sounding, 1000);  // the fade had something to scale
}

// Frames `from`.. of an engine's run, `count` of them at most, in pieces of
// a device buffer.
std::vector<uint8_t> render_some(render_engine& e, size_t count) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> block(size_t(2048) * size_t(e.frame_bytes()));
    while (out.size() < count * size_t(e.frame_bytes())) {
        const size_t want = std::min<size_t>(2048, count - out.size() / size_t(e.frame_bytes()));
        const size_t n = render_fill(e, block.data(), want);
        out.insert(out.end(), block.begin(), block.begin() + std::ptrdiff_t(n * size_t(e.frame_bytes())));
        e.pending_rows.clear();
        if (n < want) break;
    }
    return out;
}

// After a seek the engine gives what a render from the start gives from that
// frame on, up to the same end: seeking back after playing a while, forward
// from there, onto a tick's first frame and into the middle of one, into a
// pattern loop, past jumps and breaks, past tempo changes, into the second
// time round a song played twice, and to the very end.
TEST(ModplayEngine, SeekGivesWhatARenderFromTheStartGivesFromThere) {
    const struct {
        const char* file;
        unsigned repeats;
    } cases[] = {
        {"ompt_PatLoop-Break.mod", 1},  // pattern loops and a break
        {"ompt_PatternJump.mod", 1},    // jumps
        {"written_here_cd61.mod", 2},   // speed and tempo changes, a break, a jump forward; played twice
        {"xmp_blue_damage.mod", 1},
        {"xmp_crystals.mod", 1},        // a tempo command on its first row (shared corpus)
    };
    int compared = 0;
    for (const auto& c : cases) {
        static unsigned repeats;
        repeats = c.repeats;
        const auto setup = [](render_engine& e) { e.repeats = repeats; };
        song whole;
        if (!start(whole, c.file, {}, setup)) {
            std::printf("skipped %s: neither in %s nor in %s\n", c.file, kept.c_str(), shared.c_str());
            continue;
        }
        ++compared;
        const std::vector<uint8_t> reference = render_all(whole.engine);
        const size_t frame = size_t(whole.engine.frame_bytes());
        const uint64_t length = reference.size() / frame;
        ASSERT_GT(length, 20000u) << c.file;
        // 882 frames a tick at tempo 125: 882 * 7 is a tick's first frame.
        const uint64_t targets[] = {0, 1, 882 * 7, 882 * 7 + 300, length / 3, length / 2 + 123, length - 5000, length};
        song s;
        start(s, c.file, {}, setup);
        render_some(s.engine, size_t(length / 2));  // playing a while first, as the keys find it
        for (const uint64_t target : targets) {
            render_seek(s.engine, target);
            EXPECT_EQ(s.engine.samples_out, target) << c.file;
            // A stretch from the target, then everything to the end for the last targets.
            const bool to_end = target >= length - 5000;
            const std::vector<uint8_t> got = to_end ? render_all(s.engine) : render_some(s.engine, 30000);
            const size_t want_frames = to_end ? size_t(length - target) : std::min<size_t>(30000, size_t(length - target));
            ASSERT_EQ(got.size(), want_frames * frame) << c.file << " from " << target;
            EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + std::ptrdiff_t(target * frame)))
                << c.file << " from frame " << target;
        }
    }
    EXPECT_GE(compared, 4);
}

// A seek from the start straight to the song's end (what the order keys and
// the end of a long song ask for) leaves the engine at its end: the rows
// replayed on the way are seen, so nothing more plays.
TEST(ModplayEngine, SeekToTheEndOfASongEndsIt) {
    int compared = 0;
    for (const char* file : {"xmp_blue_damage.mod", "xmp_zob-the-zob.mod", "xmp_crystals.mod"}) {
        song measure;
        if (!start(measure, file)) continue;
        render_all(measure.engine);
        const uint64_t length = measure.engine.samples_out;
        song s;
        start(s, file);
        render_seek(s.engine, length);
        EXPECT_EQ(s.engine.samples_out, length) << file;
        uint8_t block[4 * 64];
        EXPECT_EQ(render_fill(s.engine, block, 64), 0u) << file;
        EXPECT_TRUE(s.engine.ended) << file;
        ++compared;
    }
    EXPECT_GE(compared, 2);
}

#ifdef OMBROLUX_HAVE_FLAC
std::string temp_name(const char* suffix) {
    return testing::TempDir() + "modplay_engine_" + std::to_string(getpid()) + suffix;
}

struct decoded {
    std::vector<int32_t> samples;
    unsigned channels = 0, bits = 0, rate = 0;
};

FLAC__StreamDecoderWriteStatus on_frame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                        const FLAC__int32* const buffer[], void* data) {
    decoded& d = *static_cast<decoded*>(data);
    for (unsigned k = 0; k < frame->header.blocksize; ++k)
        for (unsigned c = 0; c < frame->header.channels; ++c) d.samples.push_back(buffer[c][k]);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void on_metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data) {
    decoded& d = *static_cast<decoded*>(data);
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO) return;
    d.channels = m->data.stream_info.channels;
    d.bits = m->data.stream_info.bits_per_sample;
    d.rate = m->data.stream_info.sample_rate;
}

void on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) { ADD_FAILURE() << "FLAC decode error"; }

decoded decode_flac(const std::string& path) {
    decoded d;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    EXPECT_EQ(FLAC__stream_decoder_init_file(decoder, path.c_str(), on_frame, on_metadata, on_error, &d),
              FLAC__STREAM_DECODER_INIT_STATUS_OK);
    EXPECT_TRUE(FLAC__stream_decoder_process_until_end_of_stream(decoder));
    EXPECT_TRUE(FLAC__stream_decoder_finish(decoder)) << "MD5 of the decoded samples";
    FLAC__stream_decoder_delete(decoder);
    return d;
}

// Both output paths: 16-bit stereo at 44100 Hz, 8-bit mono at 22050 Hz.
TEST(ModplayEngine, FlacDecodesToTheWavRendersSamples) {
    const struct {
        int rate;
        bool stereo;
    } cases[] = {{44100, true}, {22050, false}};
    for (const auto& c : cases) {
        render_settings settings;
        settings.rate = c.rate;
        settings.stereo = c.stereo;
        song s;
        if (!start(s, "xmp_ode2ptk.mod", settings, [](render_engine& e) { e.sample_limit = 200000; }))
            GTEST_SKIP() << "no xmp_ode2ptk.mod";
        const std::vector<uint8_t> frames = render_all(s.engine);
        const size_t count = frames.size() / size_t(s.engine.frame_bytes());
        std::string error;
        const std::string wav = temp_name(".wav"), flac = temp_name(".flac");
        for (const auto& [path, format] : {std::pair{wav, sound_format::wav}, std::pair{flac, sound_format::flac}}) {
            sound_file f;
            ASSERT_TRUE(sound_open(f, path, format, c.rate, s.engine.bytes_per_sample, s.engine.channels, error))
                << error;
            // In uneven pieces, as a render hands them over.
            for (size_t done = 0, piece = 1; done < count; piece = piece * 3 + 7) {
                const size_t n = std::min(piece, count - done);
                ASSERT_TRUE(sound_write(f, frames.data() + done * size_t(s.engine.frame_bytes()), n, error)) << error;
                done += n;
            }
            ASSERT_TRUE(sound_finish(f, error)) << error;
        }
        const decoded d = decode_flac(flac);
        EXPECT_EQ(d.channels, unsigned(s.engine.channels));
        EXPECT_EQ(d.bits, unsigned(8 * s.engine.bytes_per_sample));
        EXPECT_EQ(d.rate, unsigned(c.rate));
        const std::vector<uint8_t> w = read_file(wav);
        ASSERT_EQ(w.size(), 44 + frames.size() + (frames.size() & 1));
        ASSERT_EQ(d.samples.size(), count * size_t(s.engine.channels));
        size_t differ = 0, sounding = 0;
        for (size_t k = 0; k < d.samples.size(); ++k) {
            // WAV: little-endian signed 16-bit, or unsigned 8-bit around 128.
            const int32_t from_wav = s.engine.bytes_per_sample == 2 ? int16_t(w[44 + 2 * k] | w[45 + 2 * k] << 8)
                                                                    : int32_t(w[44 + k]) - 128;
            differ += d.samples[k] != from_wav;
            sounding += from_wav != 0;
        }
        EXPECT_EQ(differ, 0u) << c.rate;
        EXPECT_GT(sounding, count / 4) << c.rate;
        std::remove(wav.c_str());
        std::remove(flac.c_str());
    }
}
#endif

}  // namespace
