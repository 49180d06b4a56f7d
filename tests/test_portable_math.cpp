// The frame code's own sin and cos must round correctly: the browser build
// uses them where its C library would be one unit off the desktop's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "core/portable_math.h"

TEST(PortableMath, SinAndCosRoundCorrectly) {
    // x, sin x, cos x, the last two correctly rounded (300-bit reference). The
    // first three are arguments where glibc itself is one unit off; the next
    // two are crawler-path arguments where musl is; then every quadrant,
    // arguments next to multiples of π/2 and a tiny one.
    struct sample {
        double x, sin, cos;
    };
    const sample samples[] = {
        {0x1.f40da740da740p-2, 0x1.e06a15a5085a3p-2, 0x1.c427c814bc8f3p-1},
        {0x1.9000000000000p+7, -0x1.bf20d2c67047fp-1, 0x1.f2e1536cad6e9p-2},
        {0x1.9b33333333334p+4, 0x1.131be495ad28dp-1, 0x1.afcf1e60e5dd1p-1},
        {0x1.58ad76cccb8f0p-2, 0x1.5234aca69a9fep-2, 0x1.e344ad05d3f86p-1},
        {0x1.3f8b7b788761ep+2, -0x1.ebfd5aefd405cp-1, 0x1.1b7ac4afc3bf7p-2},
        {-0x1.4000000000000p+1, -0x1.326af0dcfcab1p-1, -0x1.9a2f7ef858b7dp-1},
        {0x1.81cc000000000p+13, -0x1.a32b882671514p-1, 0x1.2601f2762357ap-1},
        {0x1.921fb54442d18p+0, 0x1.0000000000000p+0, 0x1.1a62633145c07p-54},
        {0x1.2d97c7f3321d2p+2, -0x1.0000000000000p+0, -0x1.a79394c9e8a0ap-53},
        {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52, 0x1.0000000000000p+0},
        {0x1.12e0be826d695p-30, 0x1.12e0be826d695p-30, 0x1.0000000000000p+0},
        {-0x1.921fb54442d18p-1, -0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
    };
    for (const sample& s : samples) {
        EXPECT_EQ(rounded_sin(s.x), s.sin) << std::hexfloat << "sin " << s.x;
        EXPECT_EQ(rounded_cos(s.x), s.cos) << std::hexfloat << "cos " << s.x;
    }
    EXPECT_TRUE(std::signbit(rounded_sin(-0.0)));
    EXPECT_EQ(rounded_cos(-0.0), 1.0);
    EXPECT_TRUE(std::isnan(rounded_sin(NAN)));
    EXPECT_TRUE(std::isnan(rounded_cos(INFINITY)));
}

// The rotations' integer sine and cosine give the doubles' truncated values
// wherever they answer, and answer nearly everywhere: every angle the
// demo's rotations reach (10 ms apart), random angles up to 4000 radians
// and near zero; never for zero, subnormals, 2^12 and beyond, infinities, NaN.
TEST(PortableMath, IntegerSineAndCosineTruncateAsTheDoublesDo) {
    const auto doubles = [](float x, int32_t& sine, int32_t& cosine) {
        sine = int32_t(portable_sin(double(x)) * 4096);
        cosine = int32_t(portable_cos(double(x)) * 4096);
    };
    int asked = 0, answered = 0;
    const auto check = [&](float x) {
        int32_t sine = 0, cosine = 0, want_sine, want_cosine;
        ++asked;
        if (!sin_cos_fx12(x, sine, cosine)) return;
        ++answered;
        doubles(x, want_sine, want_cosine);
        ASSERT_EQ(sine, want_sine) << std::hexfloat << x;
        ASSERT_EQ(cosine, want_cosine) << std::hexfloat << x;
    };
    for (int ms = 0; ms <= 220000; ms += 10) {
        for (const double per_ms : {1.0 / 1500, 1.0 / 2013, -1.0 / 1910, -1.0 / 1000, 0.0005}) check(float(ms * per_ms));
        if (HasFatalFailure()) return;
    }
    std::mt19937 random(41);
    std::uniform_real_distribution<float> wide(-4000.0f, 4000.0f), narrow(-2.0f, 2.0f);
    for (int i = 0; i < 50000 && !HasFatalFailure(); ++i) check(wide(random)), check(narrow(random));
    EXPECT_GT(answered, asked * 99 / 100);
    int32_t sine = 7, cosine = 7;
    for (const float x : {0.0f, -0.0f, 1e-40f, 4096.0f, -5000.0f, INFINITY, NAN})
        EXPECT_FALSE(sin_cos_fx12(x, sine, cosine)) << x;
    EXPECT_EQ(sine, 7);
}

// The sways' integer sine gives what a float translation by
// amplitude · sin x truncates to, wherever it answers, and answers nearly
// everywhere: both forest sways every millisecond (their angles formed from
// the time in 2^-50, as the forest forms them), random angles and
// amplitudes; never for an angle of 2^62 or beyond, or an amplitude out of
// range.
TEST(PortableMath, IntegerSwayTruncatesAsTheFloatTranslationDoes) {
    int asked = 0, answered = 0;
    const auto check = [&](int64_t angle, double x, int32_t amplitude) {
        int32_t sway = 0;
        ++asked;
        if (!sway_fx12(angle, amplitude, sway)) return;
        ++answered;
        ASSERT_EQ(sway, int32_t(float(amplitude * portable_sin(x)) * 4096.0f)) << std::hexfloat << x << " " << amplitude;
    };
    constexpr int64_t PER_MS = 562949953421, PHASE = 337769972052787;  // 0.0005 and 0.3 in 2^-50
    for (int ms = 0; ms <= 240000 && !HasFatalFailure(); ++ms)
        check(ms * PER_MS, ms * 0.0005, 3), check(ms * PER_MS + PHASE, ms * 0.0005 + 0.3, 2);
    std::mt19937_64 random(41);
    std::uniform_int_distribution<int64_t> wide(-(int64_t(1) << 62) + 1, (int64_t(1) << 62) - 1),
        narrow(-(int64_t(1) << 51), int64_t(1) << 51);
    for (int i = 0; i < 50000 && !HasFatalFailure(); ++i)
        for (const int32_t amplitude : {1, 2, 3})
            for (const int64_t angle : {wide(random), narrow(random)})
                check(angle, std::ldexp(double(angle), -50), amplitude);
    EXPECT_GT(answered, asked * 99 / 100);
    int32_t sway = 7;
    for (const int64_t angle : {int64_t(1) << 62, -(int64_t(1) << 62)}) EXPECT_FALSE(sway_fx12(angle, 3, sway)) << angle;
    EXPECT_FALSE(sway_fx12(1000, 0, sway));
    EXPECT_FALSE(sway_fx12(1000, 4, sway));
    EXPECT_EQ(sway, 7);
}

// The film damage's integer sines give the whole numbers its double formulas
// truncate to, wherever they answer, at every step of 21 minutes (the blot's
// sine of u while its base fits 31 bits, the scratch's of u / 20), and the
// floor of random scaled sines; they answer nearly everywhere, and never out
// of range.
TEST(PortableMath, IntegerFloorOfAScaledSineIsWhatTheDoublesTruncateTo) {
    int asked = 0, answered = 0;
    int32_t swing = 0;
    const auto answers = [&](int64_t angle, int32_t amplitude) {
        ++asked;
        const bool answer = floor_scaled_sine(angle, amplitude, swing);
        answered += answer;
        return answer;
    };
    for (int64_t u = 0; u < (1 << 16) && !HasFatalFailure(); ++u) {
        const int64_t base = 13 * u * u + 1000;
        if (base < (int64_t(1) << 31) && answers(u << 46, 500)) {
            ASSERT_EQ(base + swing, int64_t(std::trunc(double(base) + 500.0 * portable_sin(double(u))))) << u;
        }
        if (answers(u * 3518437208883 + u / 5, 320)) {
            ASSERT_EQ(320 + swing, int(std::trunc(320.0 + 320.0 * portable_sin(0.05 * double(u))))) << u;
        }
    }
    std::mt19937_64 random(41);
    std::uniform_int_distribution<int64_t> angles(0, (int64_t(1) << 62) - 1);
    std::uniform_int_distribution<int32_t> amplitudes(1, 512);
    for (int i = 0; i < 100000 && !HasFatalFailure(); ++i) {
        const int64_t angle = angles(random);
        const int32_t amplitude = amplitudes(random);
        if (answers(angle, amplitude)) {
            ASSERT_EQ(swing, int32_t(std::floor(amplitude * portable_sin(std::ldexp(double(angle), -46)))))
                << angle << " " << amplitude;
        }
    }
    EXPECT_GT(answered, asked * 99 / 100);
    swing = 7;
    for (const auto& [angle, amplitude] : {std::pair<int64_t, int32_t>{-1, 100}, {int64_t(1) << 62, 100}, {1000, 0}, {1000, 513}})
        EXPECT_FALSE(floor_scaled_sine(angle, amplitude, swing)) << angle << " " << amplitude;
    EXPECT_EQ(swing, 7);
}

// The scenes' waves in integers give the whole numbers their double formulas
// truncate to, wherever they answer: every millisecond of four minutes for
// the skull's divisor, the layers' gains, the gargoyle's and the lettering's
// sways and a wave with a negative offset, and random waves; they answer
// nearly everywhere, and never out of range.
TEST(PortableMath, IntegerWavesTruncateAsTheDoublesDo) {
    int asked = 0, answered = 0;
    const auto check = [&](const sine_wave& wave, int32_t elapsed) {
        int32_t value = 0;
        ++asked;
        if (!wave_fx(wave, elapsed, value)) return;
        ++answered;
        ASSERT_EQ(value, int32_t(portable_sin(elapsed * (1.0 / wave.period_ms)) * wave.amplitude + wave.offset))
            << wave.period_ms << " " << wave.amplitude << " " << wave.offset << " at " << elapsed;
    };
    const sine_wave waves[] = {{50, 70, 100.0}, {150, 84, 120.0}, {130, 84, 120.0}, {700, 40, 0.0},
                               {771, 40, 0.0},  {500, 30, 0.0},   {500, 20, 0.2},   {500, 30, -7.5}};
    for (int32_t elapsed = 0; elapsed <= 240000 && !HasFatalFailure(); ++elapsed)
        for (const sine_wave& wave : waves) check(wave, elapsed);
    std::mt19937 random(41);
    std::uniform_int_distribution<int32_t> periods(32, 5000), amplitudes(1, 512), times(0, MOST_WAVE_MS - 1);
    std::uniform_real_distribution<double> offsets(-300.0, 300.0);
    for (int i = 0; i < 100000 && !HasFatalFailure(); ++i)
        check(sine_wave{periods(random), amplitudes(random), offsets(random)}, times(random));
    EXPECT_GT(answered, asked * 99 / 100);
    int32_t value = 7;
    EXPECT_FALSE(wave_fx(sine_wave{50, 70, 100.0}, -1, value));
    EXPECT_FALSE(wave_fx(sine_wave{50, 70, 100.0}, MOST_WAVE_MS, value));
    EXPECT_FALSE(wave_fx(sine_wave{31, 70, 100.0}, 1000, value));
    EXPECT_FALSE(wave_fx(sine_wave{50, 513, 100.0}, 1000, value));
    EXPECT_EQ(value, 7);
}
