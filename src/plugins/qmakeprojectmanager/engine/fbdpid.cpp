// PID controller and relay auto-tune.

#include "engine/engineclock.h"
#include "engine/fbdinternal.h"
#include "engine/autotunestate.h"

#include <cstdio>

namespace FbdEngine {

namespace {

// PID (35) fields.
constexpr int kPvNorm = typeField(35, "pvNorm");
// Held on the 0 to 1 scale of the process input once loadPid has run, not in the units of the
// input.
constexpr int kTarget = typeField(35, "TargetPoint");
constexpr int kSampleTime = typeField(35, "SampleTime");
constexpr int kKp = typeField(35, "Kp");
constexpr int kTi = typeField(35, "Ti");
constexpr int kTd = typeField(35, "Td");
constexpr int kInMin = typeField(35, "ProcessInputMin");
constexpr int kInMax = typeField(35, "ProcessInputMax");
constexpr int kOutMin = typeField(35, "ProcessOutputMin");
constexpr int kOutMax = typeField(35, "ProcessOutputMax");
// 1 runs the controller and 100 the auto-tune; any other value holds the output at its minimum.
constexpr int kMode = typeField(35, "Mode");
constexpr int kDirection = typeField(35, "Direction");
constexpr int kOutNorm = typeField(35, "outNorm");
constexpr int kNextSample = typeField(35, "nextSample");
// The integral and the last process value lie between the output scale and the
// next sample time, in bytes the layout leaves unnamed.
constexpr int kIntegral = kOutNorm + 4;
constexpr int kPrevPv = kIntegral + 4;
static_assert(kPrevPv + 4 == kNextSample, "PID state words fill the gap before nextSample");

// Both limits are tested before the division, so equal limits do not divide by zero for any
// ordinary number. In a range of 0 to 200 an input of 50 gives 0.25.
float normalise(const FBlock_t *b, float x)
{
    const float lo = readF32(b, kInMin);
    const float hi = readF32(b, kInMax);
    if (x >= hi)
        return 1.0f;
    if (x <= lo)
        return 0.0f;
    return (x - lo) / (hi - lo);
}

float scaleOutput(const FBlock_t *b, float u)
{
    const float lo = readF32(b, kOutMin);
    const float hi = readF32(b, kOutMax);
    if (u >= 1.0f)
        return hi;
    if (u <= 0.0f)
        return lo;
    return lo + u * (hi - lo);
}

// NaN fails the comparison with itself and becomes 0. Otherwise one bad sample would stay in the
// integral for good.
float clamp01(float v)
{
    if (!(v == v))
        return 0.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

uint64_t sampleMs(const FBlock_t *b)
{
    const float ts = readF32(b, kSampleTime);
    // Seconds to milliseconds: 0.5 gives 500. Zero, negative and NaN sample times all give 0,
    // which execPid takes as sampling on every scan.
    return ts > 0.0f ? uint64_t(truncToI64(ts * 1000.0f)) : 0;
}

// The buffer must hold 32 bytes. It is returned so that the call can stand among the arguments of
// a trace, and two numbers in one trace would need two buffers.
const char *num(char *buffer, float v)
{
    std::snprintf(buffer, 32, "%3.2f", double(v));
    return buffer;
}

void pidStep(FBlock_t *b)
{
    const float pv = readF32(b, kPvNorm);
    const float sp = readF32(b, kTarget);
    const float ts = readF32(b, kSampleTime);
    const float kp = readF32(b, kKp);
    // Direction 1 turns the error round, so the output rises when the process value is above the
    // target.
    const float e = readU16(b, kDirection) == 1 ? pv - sp : sp - pv;
    // The integral share of one sample: with ts = 1, Ti = 10 and Kp = 2 it is 0.2, and an error of
    // 0.1 adds 0.02. A NaN, as from 0 / 0, switches the share off.
    float ki = ts / readF32(b, kTi) * kp;
    if (!(ki == ki))
        ki = 0.0f;
    // The integral is kept within 0 to 1, the range of the output, so it cannot wind up while the
    // output is at a limit.
    const float integral = clamp01(e * ki + readF32(b, kIntegral));
    writeF32(b, kIntegral, integral);
    // A zero sample time has no derivative term (it would divide by zero).
    const float derivative = ts > 0.0f ? (readF32(b, kTd) / ts) * kp * (pv - readF32(b, kPrevPv)) : 0.0f;
    // The derivative follows the process value and not the error, so a jump of the target causes
    // no kick from this term.
    const float u = e * kp - derivative + integral;
    // Stored after the derivative has used the previous value; done earlier, the difference would
    // be zero each time.
    writeF32(b, kPrevPv, pv);
    const float outNorm = clamp01(u);
    writeF32(b, kOutNorm, outNorm);
    writeFloat(outSlot(b, 1), scaleOutput(b, outNorm));
}

void autoTuneStep(FBlock_t *b, AutoTuneState &s)
{
    char n1[32], n2[32], n3[32];
    const float pv = readF32(b, kPvNorm);
    const float sp = readF32(b, kTarget);
    // Starts from fresh state when no tune is running; later calls continue where the last one
    // stopped.
    if (!s.active) {
        s = AutoTuneState();
        s.active = true;
    }
    trace("pid_autotune_loop \n");
    trace("pid->ProcessInput: %s \n", num(n1, pv));
    trace("pid->TargetPoint: %s \n", num(n1, sp));
    trace("tepePoint: %s \n", num(n1, s.trackedPoint));
    float level;
    // A relay drives the process into oscillation: 90 % of the output range below the target, 10 %
    // when more than 2 % above it. In between, the output and all counters stay as they are.
    if (pv < sp) {
        level = 0.9f;
    } else if (pv > sp * 1.02f) {
        level = 0.1f;
    } else {
        trace("kararsız bölgede \n");
        return;
    }
    const float outMin = readF32(b, kOutMin);
    writeFloat(outSlot(b, 1), outMin + (readF32(b, kOutMax) - outMin) * level);

    // A move counts only when it exceeds 2 % of the tracked point, which filters noise. From 0.50
    // the value must drop below 0.49 to count as falling.
    if (pv < 0.98f * s.trackedPoint) {
        trace("Falling satate:%d \n", s.fallingCount);
        // The first fall after a rise closes one oscillation, so the peak is evaluated here.
        if (s.rising) {
            const float a = (s.highest - s.lowest) * 0.5f;
            // The period is the number of counted samples times the sample time: 40 samples of 0.5
            // s give 20000 ms.
            const float p = float(s.risingCount + s.fallingCount) * readF32(b, kSampleTime) * 1000.0f;
            trace("Tepe %d. detected \n", s.peakIndex);
            trace("A:%d, P:%d, minPoint:%d maxPoint:%d \n", int(truncToI32(a * 1000.0f)), int(truncToI32(p * 1000.0f)),
                  int(truncToI32(s.lowest * 1000.0f)), int(truncToI32(s.highest * 1000.0f)));
            // Peaks with an index outside 1 to 8 are not stored, which also keeps the writes
            // within the eight entries averaged below.
            if (s.peakIndex >= 1 && s.peakIndex <= 8) {
                s.amplitudes[s.peakIndex - 1] = a;
                s.periods[s.peakIndex - 1] = p;
            }
            if (s.peakIndex >= 8) {
                float sumA = 0, sumP = 0;
                for (int i = 0; i < 8; ++i) {
                    sumA += s.amplitudes[i];
                    sumP += s.periods[i];
                }
                const float ku = 0.509296255667308f / (sumA / 8.0f);
                const float pu = sumP / 8.0f;
                trace("AUTO PID TUNNING FINISIHED \n");
                trace("KU: %s \n", num(n1, ku));
                trace("P: %s \n", num(n1, pu));
                // This first set, with a derivative part, is written just to be traced; the PI set
                // below replaces all three values.
                writeF32(b, kKp, ku / 1.7f);
                writeF32(b, kTi, pu * 0.5f);
                writeF32(b, kTd, pu * 0.125f);
                trace("PID PARAMETERS \n");
                trace("pid->Kp: %s \n", num(n1, readF32(b, kKp)));
                trace("pid->Ti: %s \n", num(n2, readF32(b, kTi)));
                trace("pid->Td: %s \n", num(n3, readF32(b, kTd)));
                writeF32(b, kTd, 0.0f);
                writeF32(b, kKp, ku * 0.45f);
                writeF32(b, kTi, pu / 1.2f);
                trace("PI PARAMETERS \n");
                trace("pid->Kp: %s \n", num(n1, readF32(b, kKp)));
                trace("pid->Ti: %s \n", num(n2, readF32(b, kTi)));
                trace("pid->Td: %s \n", num(n3, readF32(b, kTd)));
                // Leaves the tune, so execPid holds the output at its minimum until the mode is
                // set again.
                writeU16(b, kMode, 0);
                s = AutoTuneState();
                return;
            }
            ++s.peakIndex;
            s.risingCount = 0;
            // The sample that revealed the peak already belongs to the new falling phase, so the
            // count starts at 1.
            s.fallingCount = 1;
        } else {
            ++s.fallingCount;
        }
        // Follows the value down on each falling step and so ends at the trough, as highest does
        // for the peak.
        s.lowest = pv;
        s.trackedPoint = pv;
        s.rising = false;
    } else if (pv > 1.02f * s.trackedPoint) {
        trace("Rising satate:%d \n", s.risingCount);
        ++s.risingCount;
        s.trackedPoint = pv;
        s.highest = pv;
        s.rising = true;
    } else if (s.rising) {
        // Moves within the 2 % band still take time, so they are counted for the current
        // direction.
        ++s.risingCount;
    } else {
        ++s.fallingCount;
    }
}

} // namespace

void loadPid(FBlock_t *b)
{
    // Loading selects the controller whatever mode the record held.
    writeU16(b, kMode, 1);
    writeF32(b, kIntegral, 0);
    writeF32(b, kPrevPv, 0);
    writeF32(b, kPvNorm, 0);
    writeF32(b, kOutNorm, 0);
    // Converts the stored target in place, so a second call on the same record would scale an
    // already scaled value.
    writeF32(b, kTarget, normalise(b, readF32(b, kTarget)));
    writeU32(b, kNextSample, EngineClock::deadlineAfter(EngineClock::nowMs(), sampleMs(b)));
}

void execPid(FBlock_t *b, int index)
{
    const uint32_t now = EngineClock::nowMs();
    // A zero sample time samples on every scan.
    if (sampleMs(b) > 0 && !EngineClock::passed(now, readU32(b, kNextSample)))
        return;
    // The next deadline is set before the input check, so an unconnected block also waits a full
    // sample time.
    writeU32(b, kNextSample, EngineClock::deadlineAfter(now, sampleMs(b)));
    const uint16_t pvIn = inSlot(b, 1);
    if (!connected(pvIn))
        return;
    // Uses the input range from the previous sample; limits arriving at inputs 7 and 8 are stored
    // further down and apply from the next one.
    writeF32(b, kPvNorm, normalise(b, readFloat(pvIn)));
    const uint16_t spIn = inSlot(b, 2);
    if (connected(spIn))
        writeF32(b, kTarget, normalise(b, readFloat(spIn)));
    // The order is the wiring: input 3 is the sample time, inputs 4 to 6 are Kp, Ti and Td, and
    // inputs 7 to 10 are the input and output limits.
    static const int floatFields[8] = {kSampleTime, kKp, kTi, kTd, kInMin, kInMax, kOutMin, kOutMax};
    for (int k = 0; k < 8; ++k) {
        const uint16_t in = inSlot(b, 3 + k);
        if (connected(in))
            writeF32(b, floatFields[k], readFloat(in));
    }
    // A connected mode input wins on every sample, also over the 0 a finished tune has written. If
    // it still reads 100, a new tune begins.
    if (connected(inSlot(b, 11)))
        writeU16(b, kMode, readWord(inSlot(b, 11)));
    if (connected(inSlot(b, 12)))
        writeU16(b, kDirection, readBit(inSlot(b, 12)));
    if (readF32(b, kKp) < 0.0f)
        writeF32(b, kKp, 0.0f);

    const uint16_t mode = readU16(b, kMode);
    // The tune starts afresh only after a load or a finished tune; a pause in
    // another mode keeps its state.
    auto *state = static_cast<AutoTuneState *>(network().aux[size_t(index)]);
    // Without tune state for this block nothing is done, and the output keeps its value.
    if (mode == 100) {
        if (state)
            autoTuneStep(b, *state);
    } else if (mode == 1) {
        pidStep(b);
    } else {
        writeFloat(outSlot(b, 1), readF32(b, kOutMin));
    }
}

} // namespace FbdEngine
