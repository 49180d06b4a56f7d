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

std::string temp_name(const char* suffix) {
    return testing::TempDir() + "modplay_engine_" + std::to_string(getpid()) + suffix;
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

#ifdef OMBROLUX_HAVE_FLAC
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
