// Writes the sample demo's music: 30 seconds (15 bars at 120 beats a minute)
// of a four-chord loop, 22050 Hz stereo 16-bit WAV. Everything is computed
// with plain float arithmetic and an integer noise source, so the same build
// writes the same bytes every time.
//
//   tindrel_theme_synth <output.wav>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int sample_rate = 22050;
constexpr int bars = 15;
constexpr float seconds_per_beat = 0.5f;
constexpr float seconds_per_bar = 4 * seconds_per_beat;
constexpr int total_frames = static_cast<int>(bars * seconds_per_bar) * sample_rate;
constexpr float two_pi = 6.28318530718f;

// Sine of a phase in turns (any value); a seventh-order fit, smooth enough for
// music. The phase comes in double: a float loses the fraction of a phase of
// thousands of turns.
float sine_turns(double turns) {
    float x = static_cast<float>(turns - static_cast<double>(static_cast<long long>(turns)));
    if (x < 0.0f) x += 1.0f;
    // Fold onto [-0.25, 0.25] turns.
    float sign = 1.0f;
    if (x > 0.5f) {
        x -= 0.5f;
        sign = -1.0f;
    }
    if (x > 0.25f) x = 0.5f - x;
    const float a = x * two_pi;
    const float a2 = a * a;
    return sign * a * (1.0f - a2 / 6.0f * (1.0f - a2 / 20.0f * (1.0f - a2 / 42.0f)));
}

// MIDI note number to frequency, through a table of one octave.
float note_hz(int note) {
    static const float semitone[12] = {1.0f,        1.05946309f, 1.12246205f, 1.18920712f,
                                       1.25992105f, 1.33483985f, 1.41421356f, 1.49830708f,
                                       1.58740105f, 1.68179283f, 1.78179744f, 1.88774863f};
    int octave = note / 12 - 5;  // note 60 is middle C
    float hz = 261.625565f * semitone[note % 12];
    for (; octave > 0; --octave) hz *= 2.0f;
    for (; octave < 0; ++octave) hz *= 0.5f;
    return hz;
}

// A minor, F major, C major, G major: root and the three chord tones.
struct chord {
    int root;
    int tones[3];
};
constexpr chord progression[4] = {
    {45, {57, 60, 64}},
    {41, {57, 60, 65}},
    {48, {55, 60, 64}},
    {43, {55, 59, 62}},
};

std::uint32_t noise_state = 0x1234567u;
float noise() {
    noise_state = noise_state * 1664525u + 1013904223u;
    return static_cast<float>(noise_state >> 8) / 8388608.0f - 1.0f;
}

// 0 to 1 and back: a short attack, then a hold to `len`, released quadratically.
float decay(float t, float len) {
    if (t < 0.0f || t >= len) return 0.0f;
    const float attack = 0.005f;
    const float rise = t < attack ? t / attack : 1.0f;
    const float rest = 1.0f - t / len;
    return rise * rest * rest;
}

float clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put_u16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }

    std::vector<float> left(total_frames), right(total_frames);
    float pad_low = 0.0f;  // one-pole low-pass state of the pad

    for (int i = 0; i < total_frames; ++i) {
        const double td = static_cast<double>(i) / sample_rate;
        const float t = static_cast<float>(td);
        const int bar = static_cast<int>(t / seconds_per_bar);
        const float in_bar = t - bar * seconds_per_bar;
        const chord& c = progression[bar % 4];
        const bool drums = bar >= 6 && bar < 12;  // the tunnel scene, 12 s to 24 s
        const bool outro = bar >= 12;

        // Pad: the chord's tones as soft detuned pairs, swelling in at the start.
        float pad = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float f = note_hz(c.tones[k]);
            pad += sine_turns(f * td) + 0.5f * sine_turns(f * 1.003 * td) + 0.25f * sine_turns(2.0 * f * td);
        }
        pad *= 0.07f;
        pad_low += 0.2f * (pad - pad_low);
        const float swell = t < 4.0f ? t / 4.0f : 1.0f;

        // Arpeggio: sixteenth notes climbing over the chord, an octave up.
        const float sixteenth = seconds_per_beat / 4.0f;
        const int step = static_cast<int>(in_bar / sixteenth);
        const float in_step = in_bar - step * sixteenth;
        static const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        const float arp_f = note_hz(c.tones[pattern[step % 8]] + 12);
        const double arp_phase = arp_f * td;
        float arp = sine_turns(arp_phase) + 0.3f * sine_turns(3.0 * arp_phase);
        arp *= 0.11f * decay(in_step, sixteenth * 0.95f);
        if (outro) arp *= 0.5f;

        // Bass on the eighths, and the drums, in the middle part only.
        float bass = 0.0f, kick = 0.0f, hat = 0.0f;
        if (drums) {
            const float eighth = seconds_per_beat / 2.0f;
            const float in_eighth = in_bar - static_cast<int>(in_bar / eighth) * eighth;
            const float bf = note_hz(c.root);
            bass = 0.18f * decay(in_eighth, eighth * 0.9f) *
                   (sine_turns(bf * td) + 0.4f * sine_turns(2.0 * bf * td));

            const float in_beat = in_bar - static_cast<int>(in_bar / seconds_per_beat) * seconds_per_beat;
            // A falling sine: 120 Hz to 45 Hz over the first tenth of a second.
            const float drop = in_beat < 0.1f ? in_beat / 0.1f : 1.0f;
            const double kick_phase = in_beat * (120.0f - 37.5f * drop);
            kick = 0.4f * decay(in_beat, 0.25f) * sine_turns(kick_phase);

            const float off = in_beat - seconds_per_beat / 2.0f;
            hat = 0.06f * decay(off, 0.05f) * noise();
        } else {
            noise();  // keep the noise sequence tied to the sample index
        }

        // Fade the last three seconds out to silence.
        const float total = bars * seconds_per_bar;
        const float fade = t > total - 3.0f ? (total - t) / 3.0f : 1.0f;

        const float mid = (pad_low * swell + bass + kick) * fade;
        const float arp_pan = (step % 2 == 0) ? 0.35f : -0.35f;
        left[i] = clamp1(mid + arp * (1.0f - arp_pan) * fade + hat * 0.7f * fade);
        right[i] = clamp1(mid + arp * (1.0f + arp_pan) * fade + hat * 1.3f * fade);
    }

    const std::uint32_t data_bytes = static_cast<std::uint32_t>(total_frames) * 4u;
    std::vector<unsigned char> out;
    out.reserve(44 + data_bytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put_u32(out, 36 + data_bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, 2);
    put_u32(out, sample_rate);
    put_u32(out, sample_rate * 4u);
    put_u16(out, 4);
    put_u16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_u32(out, data_bytes);
    for (int i = 0; i < total_frames; ++i) {
        put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(left[i] * 32767.0f)));
        put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(right[i] * 32767.0f)));
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s for writing\n", argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "failed to write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
