/*
 * Plays a set of selected tones as voices, each a sine shaped by an attack, decay, sustain and
 * release envelope, and mixes them to mono or stereo. setTones compares the wanted tones with the
 * current ones and retunes, adds or releases voices; read then renders them in chunks and drops
 * those whose release has ended. Both sides share the voices, kept sorted by id, under the
 * player's mutex. Envelope tables depend on the sample rate and are built before locking, then
 * swapped in. The player is started and stopped only after the mutex is released, as a stop may
 * wait for a callback that wants it.
 */
#include "engine/audio-io/playback/WavePlayerAdapter.h"

#include "engine/audio-io/playback/PlayerBase.h"
#include "kit/KitArith.h"
#include "kit/KitTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Shared by all adapters: decides in retune whether a voice slides to its new pitch or attacks
// again, and is cleared whenever an adapter is constructed.
std::atomic<bool> toneGlideActive{false};

namespace WavePlayerAdapterDetail {

// Half away from zero, as the envelope lengths are specified.
int roundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

// A null mutex gives a lock that owns nothing, so callers need no separate path. The result must
// be kept in a named variable, or the mutex is released at once.
std::unique_lock<std::mutex> lockOf(std::mutex* m)
{
    return m ? std::unique_lock<std::mutex>(*m) : std::unique_lock<std::mutex>();
}

constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace WavePlayerAdapterDetail

WavePlayerAdapter::WavePlayerAdapter(PlayerBase* outputPlayer, std::mutex* playerMutex, int rate)
    : player(outputPlayer), mutex(playerMutex)
{
    toneGlideActive.store(false);
    // Reserved up front so that later inserts, made under the mutex, never allocate.
    voices.reserve(kMaxVoices);
    current.reserve(kMaxVoices);
    next.reserve(kMaxVoices);
    monoScratch.assign(kChunkFrames, 0.0f);
    leftScratch.assign(kChunkFrames, 0.0f);
    rightScratch.assign(kChunkFrames, 0.0f);
    RateTables tables = buildTables(static_cast<float>(rate));
    takeTables(tables, static_cast<float>(rate));
    bool changed = false;
    {
        auto lock = WavePlayerAdapterDetail::lockOf(mutex);
        const PlaybackFormat mono{rate, 1, 32};
        changed = !(audioFormat == mono) || latency != 250;
        audioFormat = mono;
        latency = 250;
    }
    if (changed && player)
        player->stop(true);
    // Comes last, since the player may call read as soon as it has the source.
    if (player)
        player->setSource(this);
}

WavePlayerAdapter::~WavePlayerAdapter()
{
    // Another source may have taken over the player since; its stream must not be stopped from
    // here.
    if (player && player->source() == this) {
        player->stop(true);
        player->setSource(nullptr);
    }
}

// With peak a, the attack rises from 0 to a in 0.2 s, decays to 0.6a in 0.1 s, and the release
// falls by 0.6a per 0.3 s. The release table starts at the peak, so it lasts 0.2 + 0.3 s. At 44100
// that makes attackLength 13230 (8820 + 4410) and releaseLength 22050.
WavePlayerAdapter::RateTables WavePlayerAdapter::buildTables(float rate) const
{
    using WavePlayerAdapterDetail::roundHalfAway;
    RateTables t;
    const double a = peakLevel;
    const double s = 0.6 * a;
    const double r = rate;
    t.sustainLevel = static_cast<float>(s);
    t.attackRate = static_cast<float>(a / 0.2);
    t.releaseRate = static_cast<float>(-s / 0.3);
    const double decayRate = (a - s) / 0.1;
    const int h = roundHalfAway(0.2 * r);
    const int m = roundHalfAway(0.1 * r);
    t.attackLength = h + m;
    t.attackTable.resize(static_cast<size_t>(std::max(t.attackLength, 1)));
    for (int i = 0; i < h; ++i)
        t.attackTable[static_cast<size_t>(i)] = static_cast<float>(i * (a / 0.2) / r);
    for (int j = 0; j < m; ++j)
        t.attackTable[static_cast<size_t>(h + j)] = static_cast<float>(a - j * decayRate / r);
    const double releaseRate = -s / 0.3;
    t.releaseLength = roundHalfAway((std::fabs((a - s) / releaseRate) + 0.3) * r);
    t.releaseTable.resize(static_cast<size_t>(std::max(t.releaseLength, 1)));
    // The clamp keeps rounding near the end of the slope from giving a negative level.
    for (int i = 0; i < t.releaseLength; ++i)
        t.releaseTable[static_cast<size_t>(i)] = static_cast<float>(std::max(0.0, a + i * releaseRate / r));
    return t;
}

void WavePlayerAdapter::takeTables(RateTables& t, float rate)
{
    // Swaps only: the old tables leave with t, freed by the caller after unlocking.
    attackTable.swap(t.attackTable);
    releaseTable.swap(t.releaseTable);
    attackLength = t.attackLength;
    releaseLength = t.releaseLength;
    attackRate = t.attackRate;
    releaseRate = t.releaseRate;
    sustainLevelValue = t.sustainLevel;
    sampleRate = rate;
    // Voices hold table indices and frequencies relative to the old rate, which mean nothing with
    // the new tables.
    voices.clear();
}

// Locks twice: once to see whether new tables are needed, and again to swap them in, so that the
// computing and allocating between happen without blocking the callback.
void WavePlayerAdapter::setFormat(int rate, int latencyMs, int channels)
{
    const bool wantStereo = channels > 1;
    RateTables tables;
    bool needTables = false;
    {
        auto lock = WavePlayerAdapterDetail::lockOf(mutex);
        needTables = static_cast<float>(rate) != sampleRate || wantStereo != stereo;
    }
    if (needTables)
        tables = buildTables(static_cast<float>(rate));
    bool changed = false;
    {
        auto lock = WavePlayerAdapterDetail::lockOf(mutex);
        const PlaybackFormat f{rate, static_cast<int16_t>(wantStereo ? 2 : 1), 32};
        changed = !(f == audioFormat);
        audioFormat = f;
        if (needTables) {
            // takeTables drops the voices, so the list must go too; otherwise mergeLocked could
            // pair new tones with old entries, find no voices to retune and leave them silent.
            current.clear();
            takeTables(tables, static_cast<float>(rate));
            stereo = wantStereo;
            changed = true;
        }
        if (latencyMs != latency) {
            latency = latencyMs;
            changed = true;
        }
    }
    if (changed && player)
        player->stop(true);
}

// Binary search, which relies on voices being sorted by id. The pointer holds only until a voice
// is inserted or erased.
WavePlayerAdapter::Voice* WavePlayerAdapter::findVoice(int32_t id)
{
    auto it = std::lower_bound(voices.begin(), voices.end(), id, [](const Voice& v, int32_t k) { return v.id < k; });
    return it != voices.end() && it->id == id ? &*it : nullptr;
}

WavePlayerAdapter::Voice* WavePlayerAdapter::addVoice(const SelectedTone& tone)
{
    // A tone beyond the limit is dropped, as growing the vector would allocate.
    if (static_cast<int>(voices.size()) >= kMaxVoices)
        return nullptr;
    Voice v;
    v.id = tone.id;
    // Cycles per sample: 440 Hz at 44100 is about 0.00998. Side 1 is left, and any other value
    // counts as right.
    v.relFrequency = sampleRate > 0.0f ? tone.frequency / sampleRate : 0.0f;
    v.right = tone.side != 1;
    auto it = std::lower_bound(voices.begin(), voices.end(), tone.id,
                               [](const Voice& x, int32_t k) { return x.id < k; });
    // Within the reserved capacity: no allocation.
    return &*voices.insert(it, v);
}

// envelopeIndex encodes the phase of the envelope: positive values index the attack table,
// negative ones, negated, the release table, and attackLength means the tone is being sustained.
float WavePlayerAdapter::presentLevel(const Voice& v) const
{
    const int i = v.envelopeIndex;
    if (i > 0 && i < attackLength)
        return attackTable[static_cast<size_t>(i)];
    if (i < 0 && -i < releaseLength)
        return releaseTable[static_cast<size_t>(-i)];
    return sustainLevelValue;
}

// Enters the rising slope where it has the present level, so the loudness does not jump. From the
// sustain level at 44100 that is 0.6 / 5 * 44100 = sample 5292, not 0.
void WavePlayerAdapter::reattack(Voice& v)
{
    const float level = presentLevel(v);
    v.envelopeIndex = std::min(WavePlayerAdapterDetail::roundHalfAway(level / attackRate * sampleRate), attackLength);
    v.glideRemaining = 0;
}

// Enters the release table at the present level; from the sustain level at 44100 that is sample
// 8820 of 22050. A voice already releasing keeps its place.
void WavePlayerAdapter::release(Voice& v)
{
    if (v.envelopeIndex < 0)
        return;
    const float level = presentLevel(v);
    v.envelopeIndex =
        -std::min(WavePlayerAdapterDetail::roundHalfAway((level - peakLevel) / releaseRate * sampleRate), releaseLength);
}

void WavePlayerAdapter::retune(Voice& v, float frequency, int32_t side)
{
    const double r = sampleRate;
    const float oldFrequency = v.relFrequency * sampleRate;
    v.right = side != 1;
    v.relFrequency = static_cast<float>(frequency / r);
    if (!toneGlideActive.load()) {
        reattack(v);
        return;
    }
    const int g = WavePlayerAdapterDetail::roundHalfAway(glideTime * r);
    double now = oldFrequency;
    // A glide interrupted midway starts the new one from the pitch reached so far: with g 1000 and
    // 400 remaining, 600 steps have been taken, so 440 Hz with a step of 0.1 gives 500 Hz.
    if (v.glideRemaining > 0)
        now = v.glideStart + static_cast<double>(g - v.glideRemaining) * v.glideStep;
    v.glideRemaining = g;
    v.glideStart = static_cast<float>(now);
    // Converts radians to cycles times the rate, so that renderVoice can add a frequency in Hz per
    // sample; half a period at 44100 is 22050.
    v.glidePhase = v.phase * r / WavePlayerAdapterDetail::kTwoPi;
    v.glideFrequency = now;
    v.glideStep = g > 0 ? (frequency - now) / g : 0.0;
    // The glide sounds at the sustain level, and this index lets the voice go on sustaining
    // afterwards, even if it was being released.
    v.envelopeIndex = attackLength;
}

// The caller holds the mutex. Tones must be in ascending id order, as current is, for the merge
// below to match them.
void WavePlayerAdapter::mergeLocked(const ToneList& tones)
{
    const float nyquist = sampleRate / 2.0f;
    const bool allBelowNyquist =
        std::all_of(tones.begin(), tones.end(), [nyquist](const SelectedTone& t) { return t.frequency < nyquist; });
    bool pairs = allBelowNyquist && tones.size() == current.size();
    for (size_t i = 0; pairs && i < tones.size(); ++i)
        pairs = tones[i].side == current[i].side;
    if (pairs) {
        // The same number of tones on the same sides: the voices move to the new pitches.
        for (size_t i = 0; i < tones.size(); ++i) {
            if (Voice* v = findVoice(current[i].id))
                retune(*v, tones[i].frequency, tones[i].side);
            current[i].setFrequency(tones[i].frequency);
        }
    } else {
        // Walks both sorted lists together. With current 3, 5 and tones 5, 8, 9, voice 3 is
        // released, 5 attacks again, and 8 and 9 are added.
        next.clear();
        auto a = current.begin();
        auto b = tones.begin();
        while (a != current.end() || b != tones.end()) {
            if (b == tones.end() || (a != current.end() && a->id < b->id)) {
                if (Voice* v = findVoice(a->id))
                    release(*v);
                ++a;
                continue;
            }
            if (a != current.end() && a->id == b->id)
                ++a;
            // Also finds a voice still fading from an earlier selection, which is then revived
            // rather than doubled.
            if (Voice* v = findVoice(b->id)) {
                v->right = b->side != 1;
                v->relFrequency = b->frequency / sampleRate;
                reattack(*v);
            } else {
                addVoice(*b);
            }
            if (next.size() < next.capacity())
                next.push_back(*b);
            ++b;
        }
        current.swap(next);
    }
    // Catches sounding voices that current does not list, such as one added by retrigger.
    if (voices.size() != current.size()) {
        for (Voice& v : voices)
            if (v.envelopeIndex >= 0 && !containsTone(current, SelectedTone{v.id}))
                release(v);
    }
}

void WavePlayerAdapter::setTones(const ToneList& tones)
{
    bool sounding = false;
    {
        auto lock = WavePlayerAdapterDetail::lockOf(mutex);
        mergeLocked(tones);
        sounding = !voices.empty();
        if (sounding) {
            // Restarts the count of silence after which read ends the stream.
            silentSamples = 0;
            if (player)
                player->moreData.store(1);
        }
    }
    if (sounding && player)
        player->start(true);
}

// A hard stop drops the voices and halts the player at once. A soft one lets them fade, and the
// stream ends later through the silence limit in read.
void WavePlayerAdapter::stopAll(bool hard)
{
    {
        auto lock = WavePlayerAdapterDetail::lockOf(mutex);
        if (hard) {
            current.clear();
            voices.clear();
        } else {
            for (const SelectedTone& t : current)
                if (Voice* v = findVoice(t.id))
                    release(*v);
        }
    }
    if (hard && player)
        player->stop(true);
}

// Changes only the voices: the tone is not entered in current, and the player is not started.
void WavePlayerAdapter::retrigger(const SelectedTone& tone)
{
    auto lock = WavePlayerAdapterDetail::lockOf(mutex);
    if (Voice* v = findVoice(tone.id))
        reattack(*v);
    else
        addVoice(tone);
}

void WavePlayerAdapter::setGain(float g)
{
    auto lock = WavePlayerAdapterDetail::lockOf(mutex);
    gain = g;
}

void WavePlayerAdapter::renderTone(Voice& v, float* out, int n, float magnitude)
{
    // A tone at or above half the rate cannot be represented: it stays silent but keeps time.
    if (n <= 0)
        return;
    if (v.relFrequency <= 0.0f || v.relFrequency >= 0.5f) {
        qdk::zero_32f(out, n);
        return;
    }
    // Written as a negated test so that a NaN phase, which fails both comparisons, is reset too.
    if (!(v.phase >= 0.0f && v.phase < static_cast<float>(WavePlayerAdapterDetail::kTwoPi)))
        v.phase = 0.0f;
    qdk::tone_32f(out, n, magnitude, v.relFrequency, &v.phase);
}

// Fills all n samples and returns false once the release has run out.
bool WavePlayerAdapter::renderVoice(Voice& v, float* out, int n)
{
    if (v.envelopeIndex < 0) {
        const int position = -v.envelopeIndex;
        // Samples of the release still to play: at position 21900 of 22050 with n 400, 150 are
        // rendered and the other 250 zeroed.
        const int k = std::clamp(releaseLength - position, 0, n);
        renderTone(v, out, k, 1.0f);
        if (k > 0)
            qdk::mul_32f_I(releaseTable.data() + position, out, k);
        v.envelopeIndex -= k;
        if (-v.envelopeIndex >= releaseLength) {
            if (n > k)
                qdk::zero_32f(out + k, n - k);
            return false;
        }
        return true;
    }
    int done = 0;
    if (v.glideRemaining > 0) {
        const int k = std::min(n, v.glideRemaining);
        const double r = sampleRate;
        const double scale = WavePlayerAdapterDetail::kTwoPi / r;
        double p = v.glidePhase;
        double q = v.glideFrequency;
        for (int i = 0; i < k; ++i) {
            out[i] = static_cast<float>(sustainLevelValue * std::cos(scale * p));
            p += q;
            q += v.glideStep;
        }
        // The phase counts in cycles times the rate: keep it within one period.
        v.glidePhase = std::fmod(p, r);
        v.glideFrequency = q;
        // Passes the phase back in radians, so that renderTone continues the wave without a click.
        double phase = std::fmod(v.glidePhase * scale, WavePlayerAdapterDetail::kTwoPi);
        if (phase < 0.0)
            phase += WavePlayerAdapterDetail::kTwoPi;
        v.phase = static_cast<float>(phase);
        // Rounding to float can land on the full period, which is outside the range renderTone
        // accepts.
        if (v.phase >= static_cast<float>(WavePlayerAdapterDetail::kTwoPi))
            v.phase = 0.0f;
        v.glideRemaining -= k;
        done = k;
    }
    if (done < n && v.glideRemaining == 0) {
        // What remains of attack and decay comes from the table, the rest at the sustain level: at
        // index 13100 of 13230 with 400 samples to fill, 130 then 270. After a glide b is 0.
        const int b = std::min(n - done, attackLength - v.envelopeIndex);
        if (b > 0) {
            renderTone(v, out + done, b, 1.0f);
            qdk::mul_32f_I(attackTable.data() + v.envelopeIndex, out + done, b);
            v.envelopeIndex += b;
            done += b;
        }
    }
    if (done < n)
        renderTone(v, out + done, n - done, sustainLevelValue);
    return true;
}

void WavePlayerAdapter::mixChunk(float* buffer, int frames)
{
    // A voice whose release ended is marked (glideRemaining -1) and dropped after the chunk;
    // erasing within the reserved capacity frees nothing.
    if (!stereo) {
        // The first voice renders straight into the buffer, later ones through the scratch buffer.
        // Dividing by the count, fading voices included, keeps the mix within the level of a
        // single voice.
        int k = 0;
        for (Voice& v : voices) {
            float* target = k == 0 ? buffer : monoScratch.data();
            const bool alive = renderVoice(v, target, frames);
            if (k > 0)
                qdk::add_32f_I(monoScratch.data(), buffer, frames);
            if (!alive)
                v.glideRemaining = -1; // ended
            ++k;
        }
        if (k == 0)
            qdk::zero_32f(buffer, frames);
        else if (k > 1)
            qdk::mulC_32f_I(1.0f / static_cast<float>(k), buffer, frames);
    } else {
        // A side without voices would otherwise repeat the samples of an earlier chunk. Each side
        // is averaged over its own voices only.
        qdk::zero_32f(leftScratch.data(), frames);
        qdk::zero_32f(rightScratch.data(), frames);
        int left = 0;
        int right = 0;
        for (Voice& v : voices) {
            float* side = v.right ? rightScratch.data() : leftScratch.data();
            int& count = v.right ? right : left;
            const bool alive = renderVoice(v, count == 0 ? side : monoScratch.data(), frames);
            if (count > 0)
                qdk::add_32f_I(monoScratch.data(), side, frames);
            if (!alive)
                v.glideRemaining = -1;
            ++count;
        }
        if (left > 1)
            qdk::mulC_32f_I(1.0f / static_cast<float>(left), leftScratch.data(), frames);
        if (right > 1)
            qdk::mulC_32f_I(1.0f / static_cast<float>(right), rightScratch.data(), frames);
        for (int i = 0; i < frames; ++i) {
            buffer[2 * i] = leftScratch[static_cast<size_t>(i)];
            buffer[2 * i + 1] = rightScratch[static_cast<size_t>(i)];
        }
    }
    // remove_if keeps the order of the remaining voices, so they stay sorted by id.
    voices.erase(std::remove_if(voices.begin(), voices.end(), [](const Voice& v) { return v.glideRemaining < 0; }),
                 voices.end());
}

// Takes no lock itself, though setTones and the others change the voices under the mutex. Frames
// are split into chunks because the scratch buffers hold only kChunkFrames.
bool WavePlayerAdapter::read(float* buffer, unsigned sampleCount, unsigned frameCount)
{
    const int channels = stereo ? 2 : 1;
    int frames = static_cast<int>(std::min<unsigned>(frameCount, sampleCount / static_cast<unsigned>(channels)));
    float* out = buffer;
    while (frames > 0) {
        const int chunk = std::min(frames, kChunkFrames);
        mixChunk(out, chunk);
        out += chunk * channels;
        frames -= chunk;
    }
    if (gain < 1.0f)
        qdk::mulC_32f_I(gain, buffer, static_cast<int>(sampleCount));
    if (!voices.empty())
        return true;
    // Counts samples, not frames, hence the factor channels in the limit: 12 s of stereo at 44100
    // is 1058400. Until then the stream stays open, so that a new tone can begin in it.
    silentSamples += sampleCount;
    return silentSamples <= 12LL * static_cast<long long>(sampleRate) * channels;
}
