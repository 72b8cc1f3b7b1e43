/*
 * Turns a clip name into a buffer of mono samples by running a small recipe. Render splits the
 * name into family and index, hashes the whole name into a noise seed, turns the index into a
 * pitch factor and passes these to the recipe for that family. A recipe creates a Track, mixes
 * Voices into its buffer with Add, and ends with Finish, which sets the loudness and gives the
 * buffer away. Noise voices and the recipes' random choices draw from one generator inside the
 * Track, so the order of calls is part of the sound.
 */
#include "backend/sdl/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace bs::synth {
namespace {

constexpr float kTwoPi = 6.2831853f;

// Fixed-seed xorshift: the same clip sounds the same on every run.
class Noise {
public:
    // A xorshift state of 0 would stay 0 for good, so a zero seed is replaced by a constant.
    explicit Noise(uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
    float Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        // Dividing by 2^31 maps the 32-bit state to 0 … 2, and the subtraction centres it on zero.
        return static_cast<float>(s_) / 2147483648.0f - 1.0f;
    }
    // Next gives -1 … 1, which becomes 0 … 1 and then lo … hi: a draw of 0 in Range(0.2, 0.5)
    // yields 0.35.
    float Range(float lo, float hi) { return lo + (Next() * 0.5f + 0.5f) * (hi - lo); }

private:
    uint32_t s_;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// One sounding part of a clip: an oscillator with an exponential pitch sweep, a linear
// attack, an exponential decay and optional one-pole filters and tremolo.
struct Voice {
    // The recipes name these fields in designated initialisers, which must follow the declaration
    // order, so moving a field breaks them.
    Wave wave = Wave::Sine;
    float start = 0;   // seconds
    float length = 0.2f;
    // Both must be above zero, because Add takes the logarithm of their ratio. A steady tone has
    // to set both: with f0 alone the pitch would glide to 440.
    float f0 = 440, f1 = 440;  // Hz at the start and at the end
    float gain = 1;
    float attack = 0.002f;
    float decay = 0;      // 1/s; 0 holds the level
    float lowpass = 0;    // Hz; 0 = none
    float highpass = 0;   // Hz; 0 = none
    float tremolo = 0;    // Hz of full-depth amplitude wobble; 0 = none
};

// Equal temperament around note 69 at 440 Hz; 12 notes up doubles the frequency, so 81 gives 880.
float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

class Track {
public:
    // The buffer's length is fixed here, with at least one sample; voices added later do not
    // lengthen it.
    Track(float seconds, int rate, uint32_t seed, bool loop = false)
        : rate_(rate), loop_(loop), noise_(seed),
          samples_(static_cast<size_t>(std::max(1.0f, seconds * static_cast<float>(rate)))) {}

    // Sums one voice onto what the buffer already holds, so overlapping voices mix. The sum may
    // pass 1 here, since Finish rescales it.
    void Add(const Voice& v) {
        const float r = static_cast<float>(rate_);
        const auto first = static_cast<int64_t>(v.start * r);
        const auto count = static_cast<int64_t>(v.length * r);
        // Share of the distance to the input that the filter covers per sample. A 2500 Hz cutoff
        // at 44100 samples a second gives about 0.30; without a filter the share is 1 and the
        // input passes unchanged.
        const float lpA = v.lowpass > 0 ? 1.0f - std::exp(-kTwoPi * v.lowpass / r) : 1.0f;
        const float hpA = v.highpass > 0 ? 1.0f - std::exp(-kTwoPi * v.highpass / r) : 0.0f;
        // A short fade at the end of every voice keeps it from clicking.
        const float fade = std::min(0.004f, v.length * 0.5f);
        // Natural logarithm of the pitch ratio, so that equal times give equal musical intervals:
        // a sweep from 190 to 80 Hz passes about 123 Hz halfway, not 135.
        const float sweep = std::log(v.f1 / v.f0);
        float phase = 0, low = 0, hpLow = 0;
        for (int64_t i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / r;
            const float u = t / v.length;
            const float f = sweep != 0 ? v.f0 * std::exp(sweep * u) : v.f0;
            // Phase counts cycles and is accumulated rather than computed from t, so a changing
            // frequency bends the wave without a jump. Keeping the fraction alone holds it in 0 …
            // 1, where a float stays precise.
            phase += f / r;
            phase -= std::floor(phase);
            float x = 0;
            switch (v.wave) {
                case Wave::Sine: x = std::sin(kTwoPi * phase); break;
                case Wave::Square: x = phase < 0.5f ? 0.6f : -0.6f; break;
                case Wave::Saw: x = 2.0f * phase - 1.0f; break;
                case Wave::Triangle: x = 4.0f * std::fabs(phase - 0.5f) - 1.0f; break;
                // Takes one draw per sample from the track's generator, so changing the length of
                // a noise voice also changes the random values that later voices and recipe
                // choices get.
                case Wave::Noise: x = noise_.Next(); break;
            }
            low += lpA * (x - low);
            x = low;
            if (v.highpass > 0) {
                // The high-pass is a second low-pass whose output is subtracted, leaving what
                // moves faster than the cutoff.
                hpLow += hpA * (x - hpLow);
                x -= hpLow;
            }
            // The floor on the attack avoids a division by zero when a recipe sets it to 0.
            float env = std::min(1.0f, t / std::max(v.attack, 1e-4f));
            // The level falls to about 37 % after 1/decay seconds: with a decay of 35 that is some
            // 29 ms.
            if (v.decay > 0) env *= std::exp(-v.decay * t);
            // Stays at 1 until the last 4 ms, then runs down towards 0; a 0.12 s voice starts to
            // fade at 0.116 s. Voices shorter than 8 ms fade over their second half.
            env *= std::min(1.0f, (v.length - t) / fade);
            // The cosine starts at 1, so a voice begins at full level, drops to silence half a
            // period later and comes back.
            if (v.tremolo > 0) env *= 0.5f + 0.5f * std::cos(kTwoPi * v.tremolo * t);
            Put(first + i, x * env * v.gain);
        }
    }

    // Recipes draw their random choices from the track's own generator, which keeps them
    // repeatable for a given seed.
    Noise& noise() { return noise_; }

    // Scales the loudest sample to `peak`.
    std::vector<float> Finish(float peak) {
        // Since the measured peak sets the scale, the gains in a recipe decide the balance between
        // its voices, not the final loudness.
        float top = 0;
        for (float s : samples_) top = std::max(top, std::fabs(s));
        // An all-silent track is left as it is instead of being divided by zero.
        if (top > 0)
            for (float& s : samples_) s *= peak / top;
        // Moves the buffer out, so Finish has to be the last call on a Track.
        return std::move(samples_);
    }

private:
    void Put(int64_t index, float value) {
        const auto size = static_cast<int64_t>(samples_.size());
        // In a loop, what runs past the end continues at the start: with 100 samples, index 103
        // lands on 3. Otherwise the range check below drops it.
        if (loop_) index %= size;
        if (index >= 0 && index < size) samples_[static_cast<size_t>(index)] += value;
    }

    int rate_;
    bool loop_;
    Noise noise_;
    std::vector<float> samples_;
};

uint32_t Seed(std::string_view name) {
    // Hashes the full name with its index, so members of a family get different noise. The cast to
    // uint8_t keeps bytes above 127 from being sign-extended where char is signed; the
    // multiplication wraps by design.
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

// The members of a family differ a little in pitch: 0, +6 %, −6 %, +12 % …
float Pitch(int index) {
    // The index must not be negative; Render passes 0 … 1000. Index 5 gives 1.18, and 6 starts
    // over at 1.0.
    static const float steps[] = {0, 1, -1, 2, -2, 3};
    return 1.0f + 0.06f * steps[index % 6];
}

constexpr float kEffectPeak = 0.8f;

// A dull noise burst for the impact over a tone that drops in pitch for the body. The factor p
// shifts the filter and the tone together.
std::vector<float> Chop(int rate, uint32_t seed, float p) {
    Track t(0.3f, rate, seed);
    t.Add({.wave = Wave::Noise, .length = 0.12f, .gain = 1.0f, .decay = 35, .lowpass = 2500 * p});
    t.Add({.wave = Wave::Sine, .length = 0.25f, .f0 = 190 * p, .f1 = 80 * p, .gain = 0.9f, .decay = 18});
    return t.Finish(kEffectPeak);
}

std::vector<float> Clang(int rate, uint32_t seed, float p) {
    Track t(0.7f, rate, seed);
    // Inharmonic partials of a struck metal bar.
    const float base = 520 * p;
    const float ratios[] = {1.0f, 2.76f, 5.40f, 8.93f};
    // Higher partials die sooner: the lowest falls to 37 % in about 167 ms, the highest in 50 ms.
    // Their gains shrink too: 0.5, 0.33, 0.25, 0.2.
    const float decays[] = {6, 9, 14, 20};
    for (int i = 0; i < 4; ++i)
        t.Add({.length = 0.7f, .f0 = base * ratios[i], .f1 = base * ratios[i], .gain = 0.5f / (1 + i * 0.5f),
               .decay = decays[i]});
    t.Add({.wave = Wave::Noise, .length = 0.02f, .gain = 0.6f, .highpass = 3000});
    return t.Finish(kEffectPeak);
}

// A braced list is evaluated left to right, so a splinter's start is drawn before its gain and the
// sequence is fixed. The latest possible splinter ends at 0.315 s, inside the 0.4 s track.
std::vector<float> Crack(int rate, uint32_t seed, float p) {
    Track t(0.4f, rate, seed);
    t.Add({.wave = Wave::Noise, .length = 0.06f, .gain = 1.0f, .decay = 60, .highpass = 800 * p});
    t.Add({.wave = Wave::Sine, .length = 0.2f, .f0 = 140 * p, .f1 = 60 * p, .gain = 0.8f, .decay = 20});
    // Splinters after the first break.
    for (int i = 0; i < 6; ++i)
        t.Add({.wave = Wave::Noise, .start = t.noise().Range(0.03f, 0.3f), .length = 0.015f,
               .gain = t.noise().Range(0.2f, 0.5f), .highpass = 1500});
    return t.Finish(kEffectPeak);
}

std::vector<float> Smash(int rate, uint32_t seed, float p) {
    Track t(0.6f, rate, seed);
    t.Add({.wave = Wave::Noise, .length = 0.25f, .gain = 1.0f, .decay = 14, .highpass = 1800});
    // Shards ringing high and short.
    for (int i = 0; i < 10; ++i) {
        // Drawn once and kept, as the start and end pitch must be equal for a steady ring.
        const float f = t.noise().Range(2500, 6500) * p;
        t.Add({.start = t.noise().Range(0.0f, 0.35f), .length = 0.12f, .f0 = f, .f1 = f,
               .gain = t.noise().Range(0.15f, 0.35f), .decay = 30});
    }
    return t.Finish(kEffectPeak);
}

std::vector<float> Whoosh(int rate, uint32_t seed, float p) {
    // Attack and decay work against each other here: the level peaks near 0.11 s, before the 0.14
    // s attack is complete.
    Track t(0.35f, rate, seed);
    // Filtered noise swelling and fading, its brightness following the swing.
    t.Add({.wave = Wave::Noise, .length = 0.35f, .gain = 1.0f, .attack = 0.14f, .decay = 9,
           .lowpass = 1400 * p, .highpass = 250});
    return t.Finish(0.6f);
}

// Three layers: a long low rumble, a sinking bass tone and a short bright crack at the onset.
std::vector<float> Boom(int rate, uint32_t seed) {
    Track t(1.3f, rate, seed);
    t.Add({.wave = Wave::Noise, .length = 1.3f, .gain = 1.0f, .decay = 3.5f, .lowpass = 450});
    t.Add({.wave = Wave::Sine, .length = 0.8f, .f0 = 70, .f1 = 28, .gain = 0.9f, .decay = 4});
    t.Add({.wave = Wave::Noise, .length = 0.05f, .gain = 0.5f, .decay = 40, .highpass = 2000});
    return t.Finish(0.9f);
}

std::vector<float> Coin(int rate, uint32_t seed) {
    Track t(0.45f, rate, seed);
    t.Add({.wave = Wave::Square, .length = 0.08f, .f0 = MidiHz(83), .f1 = MidiHz(83), .gain = 0.5f});
    // Starts exactly where the first note stops; that one holds its level, while this one rings
    // out.
    t.Add({.wave = Wave::Square, .start = 0.08f, .length = 0.36f, .f0 = MidiHz(88), .f1 = MidiHz(88),
           .gain = 0.5f, .decay = 7});
    // Square waves sound loud for their peak.
    return t.Finish(0.4f);
}

std::vector<float> Chime(int rate, uint32_t seed) {
    Track t(1.1f, rate, seed);
    const float notes[] = {72, 76, 79, 84};  // C major, rising
    for (int i = 0; i < 4; ++i) {
        const float f = MidiHz(notes[i]);
        const float at = 0.09f * static_cast<float>(i);
        // Shortening each note by its start lets all four ring to the end of the track, so they
        // pile up into a chord.
        t.Add({.start = at, .length = 1.1f - at, .f0 = f, .f1 = f, .gain = 0.5f, .decay = 4});
        // A quieter octave above that dies faster, giving the note a bright onset.
        t.Add({.start = at, .length = 0.5f, .f0 = 2 * f, .f1 = 2 * f, .gain = 0.15f, .decay = 9});
    }
    return t.Finish(0.7f);
}

// The pitch drops by a fifth of f, from 1200 to 960 Hz for example, and the steep decay leaves
// about 30 % of the level after 10 ms.
std::vector<float> Tick(int rate, uint32_t seed, float f) {
    Track t(0.05f, rate, seed);
    t.Add({.length = 0.04f, .f0 = f, .f1 = f * 0.8f, .gain = 1.0f, .attack = 0.0005f, .decay = 120});
    t.Add({.wave = Wave::Noise, .length = 0.01f, .gain = 0.4f, .highpass = 3000});
    return t.Finish(0.6f);
}

std::vector<float> Buzz(int rate, uint32_t seed) {
    Track t(0.4f, rate, seed);
    // Two bursts of 0.16 s starting 0.2 s apart, with a 40 ms gap between them.
    for (int i = 0; i < 2; ++i)
        t.Add({.wave = Wave::Square, .start = 0.2f * static_cast<float>(i), .length = 0.16f, .f0 = 140,
               .f1 = 130, .gain = 0.7f, .lowpass = 2500});
    return t.Finish(0.35f);
}

std::vector<float> Fizz(int rate, uint32_t seed) {
    Track t(1.0f, rate, seed);
    t.Add({.wave = Wave::Noise, .length = 1.0f, .gain = 1.0f, .attack = 0.05f, .highpass = 3500, .tremolo = 23});
    // Has no tremolo, so some hiss remains while the layer above dips to silence.
    t.Add({.wave = Wave::Noise, .length = 1.0f, .gain = 0.4f, .attack = 0.05f, .highpass = 6000});
    return t.Finish(0.5f);
}

std::vector<float> Squish(int rate, uint32_t seed, float p, float length) {
    Track t(length, rate, seed);
    t.Add({.wave = Wave::Noise, .length = length, .gain = 1.0f, .attack = 0.01f, .decay = 12, .lowpass = 900 * p});
    t.Add({.wave = Wave::Sine, .length = length, .f0 = 320 * p, .f1 = 70 * p, .gain = 0.7f, .decay = 10});
    return t.Finish(kEffectPeak);
}

std::vector<float> Saw(int rate, uint32_t seed) {
    Track t(0.8f, rate, seed);
    // Strokes of the blade: a rasping tone and grit, pulsing.
    t.Add({.wave = Wave::Saw, .length = 0.8f, .f0 = 110, .f1 = 130, .gain = 0.6f, .attack = 0.02f,
           .lowpass = 3000, .tremolo = 6});
    // Uses the same tremolo rate as the tone, so grit and rasp swell together.
    t.Add({.wave = Wave::Noise, .length = 0.8f, .gain = 0.5f, .attack = 0.02f, .highpass = 2000, .tremolo = 6});
    return t.Finish(0.7f);
}

// Steps of 20 to 45 ms give between 11 and 24 footfalls, and the limit of 0.47 s leaves room for
// the last 8 ms burst.
std::vector<float> Skitter(int rate, uint32_t seed) {
    Track t(0.5f, rate, seed);
    // Many tiny feet.
    for (float at = 0; at < 0.47f; at += t.noise().Range(0.02f, 0.045f))
        t.Add({.wave = Wave::Noise, .start = at, .length = 0.008f, .gain = t.noise().Range(0.4f, 1.0f),
               .highpass = 2500});
    return t.Finish(0.6f);
}

std::vector<float> FallingTune(int rate, uint32_t seed, float p) {
    Track t(1.0f, rate, seed);
    const float notes[] = {79, 77, 74, 71};  // G F D B, falling
    for (int i = 0; i < 4; ++i) {
        const float f = MidiHz(notes[i]) * p;
        const float at = 0.18f * static_cast<float>(i);
        // The last note is held longer and sags by 6 %; the others stop 10 ms before the next
        // begins.
        const float len = i == 3 ? 0.4f : 0.17f;
        t.Add({.wave = Wave::Triangle, .start = at, .length = len, .f0 = f, .f1 = i == 3 ? f * 0.94f : f,
               .gain = 0.6f, .attack = 0.01f, .decay = i == 3 ? 4.0f : 2.0f});
    }
    return t.Finish(0.6f);
}

std::vector<float> Blip(int rate, uint32_t seed) {
    Track t(0.08f, rate, seed);
    t.Add({.length = 0.08f, .f0 = 880, .f1 = 880, .gain = 1.0f, .decay = 30});
    return t.Finish(0.5f);
}

// Eight bars at 120 beats a minute (16 s): C, Am, F, G twice, a plucked melody in
// eighths over a triangle bass, and a soft off-beat tick.
std::vector<float> Music(int rate, uint32_t seed) {
    constexpr float kBeat = 0.5f;
    constexpr int kBars = 8;
    Track t(kBars * 4 * kBeat, rate, seed, /*loop=*/true);
    const float roots[] = {48, 45, 41, 43};  // C3 A2 F2 G2
    // Melody notes (MIDI), eighths; 0 rests.
    const float melody[kBars][8] = {
        {72, 76, 79, 76, 84, 79, 76, 79}, {81, 79, 76, 72, 76, 0, 74, 72},
        {77, 81, 84, 81, 77, 76, 74, 72}, {74, 79, 83, 79, 74, 0, 71, 74},
        {76, 79, 84, 86, 88, 86, 84, 79}, {81, 84, 88, 84, 81, 79, 76, 79},
        {77, 76, 74, 77, 81, 79, 77, 74}, {79, 77, 74, 71, 72, 0, 0, 0},
    };
    for (int bar = 0; bar < kBars; ++bar) {
        const float barStart = static_cast<float>(bar * 4) * kBeat;
        // Four roots serve eight bars, so the bass progression plays twice under a melody that
        // differs.
        const float root = MidiHz(roots[bar % 4]);
        for (int beat = 0; beat < 4; ++beat) {
            const float at = barStart + static_cast<float>(beat) * kBeat;
            // A frequency ratio of 1.5 is a fifth: over C3, 130.8 Hz becomes 196.2 Hz.
            const float f = beat == 2 ? root * 1.5f : root;  // root, root, fifth, root
            t.Add({.wave = Wave::Triangle, .start = at, .length = kBeat * 0.9f, .f0 = f, .f1 = f, .gain = 0.45f,
                   .attack = 0.01f, .decay = 3});
            t.Add({.wave = Wave::Noise, .start = at + kBeat / 2, .length = 0.03f, .gain = 0.05f, .decay = 80,
                   .highpass = 6000});
        }
        for (int i = 0; i < 8; ++i) {
            if (melody[bar][i] <= 0) continue;
            const float f = MidiHz(melody[bar][i]);
            const float at = barStart + static_cast<float>(i) * kBeat / 2;
            // Lasts 0.475 s though eighths are 0.25 s apart, so neighbouring notes ring into each
            // other.
            t.Add({.start = at, .length = kBeat * 0.95f, .f0 = f, .f1 = f, .gain = 0.35f, .attack = 0.005f,
                   .decay = 5});
            t.Add({.start = at, .length = kBeat * 0.5f, .f0 = 2 * f, .f1 = 2 * f, .gain = 0.08f, .decay = 10});
        }
    }
    return t.Finish(0.45f);
}

}  // namespace

std::vector<float> Render(std::string_view clipName, int rate) {
    // Add divides by the rate, so zero and negative values must not get through.
    rate = std::clamp(rate, 8000, 192000);
    std::string_view family = clipName;
    int index = 0;
    // "chopSoungs[2]" gives family "chopSoungs" and index 2. Without a bracket the whole name is
    // the family and the index is 0, as it is for "[]". The cap at 1000 is applied per digit, so a
    // long number cannot overflow.
    if (const size_t open = clipName.find('['); open != std::string_view::npos) {
        family = clipName.substr(0, open);
        for (size_t i = open + 1; i < clipName.size() && clipName[i] >= '0' && clipName[i] <= '9'; ++i)
            index = std::min(index * 10 + (clipName[i] - '0'), 1000);
    }
    const uint32_t seed = Seed(clipName);
    const float p = Pitch(index);

    // The strings must match the callers' spelling exactly; a name that differs falls through to
    // the blip at the end.
    if (family == "chopSoungs") return Chop(rate, seed, p);
    if (family == "nailsSoungs" || family == "kickSound") return Clang(rate, seed, p);
    if (family == "pickersSoungs" || family == "stumpSound") return Crack(rate, seed, p);
    if (family == "dishesSoungs" || family == "banksSound") return Smash(rate, seed, p);
    if (family == "wipeSound" || family == "axeMissSound") return Whoosh(rate, seed, p);
    // A fixed factor replaces the index variation, giving a duller swing with its low-pass at 1120
    // Hz.
    if (family == "besidePickerSound") return Whoosh(rate, seed, 0.8f);
    if (family == "explosionSound") return Boom(rate, seed);
    if (family == "centerBonusSound") return Coin(rate, seed);
    if (family == "unlockIslandSound") return Chime(rate, seed);
    if (family == "clockSound") return Tick(rate, seed, 1200);
    if (family == "buttonClickSound") return Tick(rate, seed, 2200);
    if (family == "errorSound") return Buzz(rate, seed);
    if (family == "dynamiteSound") return Fizz(rate, seed);
    if (family == "bugsSound" || family == "hitSneakersSound") return Squish(rate, seed, p, 0.22f);
    if (family == "watermelonSound") return Squish(rate, seed, 0.7f, 0.4f);
    if (family == "sawSound") return Saw(rate, seed);
    if (family == "fastBugSound") return Skitter(rate, seed);
    if (family == "loseSoungs") return FallingTune(rate, seed, p);
    if (family == "music") return Music(rate, seed);
    // Unknown and empty names still get a sound, so the result is not an empty buffer.
    return Blip(rate, seed);
}

}  // namespace bs::synth
