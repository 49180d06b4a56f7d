// Small hand-built modules and a driver that records every voice operation,
// shared by the loader and replayer tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sound/loader.h"
#include "sound/pt_driver.h"

// One voice operation as the replayer or loader called it.
struct driver_call {
    enum kind { DEFINE, SELECT, SAMPLE, PERIOD, POS, VOLUME, PAN, VOICES } op;
    int voice;  // the voice selected when the call came
    long value;
    bool operator==(const driver_call&) const = default;
};

struct defined_sample {
    int number;
    const int8_t* data;
    unsigned length, loopstart, loopend;
    int looping;
};

struct recording_driver {
    std::vector<driver_call> calls;
    std::vector<defined_sample> samples;  // the samples defined with data
    std::vector<int> emptied;             // sample numbers defined empty
    int voice = 0;
};

inline recording_driver recorder;

// Installs the recording driver (and clears what it saw).
inline void install_recording_driver() {
    recorder = recording_driver{};
    pt_driver = pt_driver_ops{};
    pt_driver.definesample = [](int n, const int8_t* d, unsigned len, unsigned ls, unsigned le, int loop) {
        if (len == 0) recorder.emptied.push_back(n);
        else recorder.samples.push_back({n, d, len, ls, le, loop});
        recorder.calls.push_back({driver_call::DEFINE, recorder.voice, n});
        return 1;
    };
    pt_driver.selectvoice = [](int v) { recorder.voice = v; };
    pt_driver.setsample = [](int n) { recorder.calls.push_back({driver_call::SAMPLE, recorder.voice, n}); };
    pt_driver.setperiod = [](int p) { recorder.calls.push_back({driver_call::PERIOD, recorder.voice, p}); };
    pt_driver.setpos = [](unsigned o) { recorder.calls.push_back({driver_call::POS, recorder.voice, long(o)}); };
    pt_driver.setvolume = [](int v) { recorder.calls.push_back({driver_call::VOLUME, recorder.voice, v}); };
    pt_driver.setpan = [](int p) { recorder.calls.push_back({driver_call::PAN, recorder.voice, p}); };
    pt_driver.setvoices = [](int c) { recorder.calls.push_back({driver_call::VOICES, recorder.voice, c}); };
}

// A module in the file layout, built field by field.
struct module_builder {
    int channels = 4;
    std::vector<uint8_t> header = std::vector<uint8_t>(MODULE_HEADER_BYTES);
    std::vector<std::vector<uint8_t>> patterns;
    std::vector<uint8_t> sample_data;

    explicit module_builder(const char* signature = "M.K.", int channel_count = 4, int pattern_count = 1)
        : channels(channel_count) {
        std::memcpy(&header[1080], signature, 4);
        header[950] = 1;  // song length
        for (int p = 0; p < pattern_count; ++p) patterns.emplace_back(size_t(channels) * 256);
    }

    // Sample s: lengths in words, as the file stores them; the data is a ramp.
    module_builder& sample(int s, int length_words, int volume = 64, int finetune = 0, int loopstart_words = 0,
                           int looplength_words = 1) {
        uint8_t* h = &header[20 + size_t(s - 1) * 30];
        h[22] = uint8_t(length_words >> 8), h[23] = uint8_t(length_words);
        h[24] = uint8_t(finetune);
        h[25] = uint8_t(volume);
        h[26] = uint8_t(loopstart_words >> 8), h[27] = uint8_t(loopstart_words);
        h[28] = uint8_t(looplength_words >> 8), h[29] = uint8_t(looplength_words);
        return *this;
    }

    module_builder& song(std::vector<int> orders, int restart = 0) {
        header[950] = uint8_t(orders.size());
        header[951] = uint8_t(restart);
        for (size_t i = 0; i < orders.size(); ++i) header[952 + i] = uint8_t(orders[i]);
        return *this;
    }

    // A cell as stored in the file: period, sample number, command, parameter.
    module_builder& cell(int pattern, int row, int channel, int period, int sample, int command, int param) {
        uint8_t* c = &patterns[pattern][(size_t(row) * channels + channel) * 4];
        c[0] = uint8_t((sample & 0xF0) | (period >> 8));
        c[1] = uint8_t(period);
        c[2] = uint8_t((sample & 0x0F) << 4 | command);
        c[3] = uint8_t(param);
        return *this;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> m = header;
        for (const auto& p : patterns) m.insert(m.end(), p.begin(), p.end());
        size_t total = 0;
        for (int s = 1; s <= 31; ++s) total += (size_t(header[20 + (s - 1) * 30 + 22]) << 8 | header[20 + (s - 1) * 30 + 23]) * 2;
        for (size_t i = 0; i < total; ++i) m.push_back(uint8_t(i < sample_data.size() ? sample_data[i] : i & 0x7F));
        return m;
    }
};
