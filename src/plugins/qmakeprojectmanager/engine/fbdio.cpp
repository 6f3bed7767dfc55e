// Physical and locked I/O, floating motor, aging manager and members, packets.

#include "engine/engineclock.h"
#include "engine/fbdinternal.h"

#include <algorithm>

namespace FbdEngine {

namespace {

// The channel of an I/O block (input slot 2) when it exists for its kind.
bool channel(const FBlock_t *b, uint16_t count, uint16_t &c)
{
    // Slot 2 holds the channel number itself, not a block number to look up. `c` is written even
    // when the result is false, so a caller may index with it only after a true result.
    c = inSlot(b, 2);
    return c < count;
}

// With input 1 connected, the input drives the channel and is mirrored in output 1. Without it the
// direction turns round: output 1's own bit is the source, so a value set there from elsewhere
// reaches the channel.
void digitalOut(FBlock_t *b, uint8_t *array, uint16_t count)
{
    uint16_t c;
    if (!array || !channel(b, count, c))
        return;
    const uint16_t out = outSlot(b, 1);
    const uint16_t in = inSlot(b, 1);
    if (connected(in)) {
        array[c] = readBit(in);
        writeBit(out, array[c] != 0);
    } else {
        array[c] = readBit(out);
    }
}

// Output 2 is the lock flag and output 3 the value forced while it is on; the loader seeds both
// from the record at load. A lock therefore works even when input 1 is unconnected.
void lockedDigitalOut(FBlock_t *b, uint8_t *array, uint16_t count)
{
    uint16_t c;
    if (!array || !channel(b, count, c))
        return;
    const uint16_t out = outSlot(b, 1);
    const bool locked = readBit(outSlot(b, 2)) != 0;
    const uint16_t source = locked ? outSlot(b, 3) : inSlot(b, 1);
    if (!locked && !connected(source)) {
        array[c] = readBit(out);
        return;
    }
    array[c] = readBit(source);
    writeBit(out, array[c] != 0);
}

// Aging manager (113) and member (114) fields.
constexpr int kWorkTogether = typeField(113, "WorkTogether");
constexpr int kRunningMask = typeField(113, "runningMask");
// Counted up by the loader's link pass, which also fills the member list.
constexpr int kMemberCount = typeField(113, "memberCount");
constexpr int kFaultTimeout = typeField(114, "FaultTimeout");
constexpr int kAgingTime = typeField(114, "AgingTime");
constexpr int kMemberState = typeField(114, "memberState");
constexpr int kRunMinutes = typeField(114, "runMinutes");
constexpr int kMemberDeadline = typeField(114, "memberDeadline");
constexpr int kRunTime = typeField(114, "runTime");

// Floating motor (77) fields.
constexpr int kMotorTravel = typeField(77, "Tas");
constexpr int kMotorDeadBand = typeField(77, "Mas");
constexpr int kMotorPosition = typeField(77, "Current");
constexpr int kMotorLastMs = typeField(77, "Prev");

// The manager moves Available to StartRequested and retires Running to Available; the member block
// makes the other steps from its inputs. The loader stores 0, so a member starts as NotReady.
enum MemberState : uint16_t { NotReady = 0, Available = 1, StartRequested = 2, Starting = 3, Running = 4, Fault = 5 };

// Member `m` of the manager's list, or null when the entry is 0, lies past the block table or no
// longer names a type 114 record. `m` must stay below kAgingMaxMembers, or the read leaves the
// record.
FBlock_t *member(const FBlock_t *manager, int m)
{
    const uint32_t handle = readU32(manager, kAgingMemberList + 4 * m);
    const Network &net = network();
    if (handle < 1 || handle > net.blocks.size())
        return nullptr;
    FBlock_t *b = net.blocks[handle - 1];
    return b->fbdType == 114 ? b : nullptr;
}

// Withdraws the start output (2) and raises the fault output (3) in the same scan.
void memberFault(FBlock_t *b)
{
    writeU16(b, kMemberState, Fault);
    writeBit(outSlot(b, 2), false);
    writeBit(outSlot(b, 3), true);
}

} // namespace

// An I/O array is null when the loaded network declares no channels of its kind, hence the pointer
// test before each channel check.
void execPhysicalIo(FBlock_t *b)
{
    uint16_t c;
    const uint16_t out = outSlot(b, 1);
    switch (b->fbdType) {
    case 28:
        if (vPtrPHYDI && channel(b, vPLCMain.diCount, c))
            writeBit(out, vPtrPHYDI[c] != 0);
        break;
    case 30:
        if (vPtrPHYAI && channel(b, vPLCMain.aiCount, c))
            writeFloat(out, vPtrPHYAI[c]);
        break;
    case 29:
        digitalOut(b, vPtrPHYDQ, vPLCMain.dqCount);
        break;
    case 32:
        digitalOut(b, vPtrPHYRLY, vPLCMain.rqCount);
        break;
    case 31: {
        if (!vPtrPHYAQ || !channel(b, vPLCMain.aqCount, c))
            break;
        const uint16_t in = inSlot(b, 1);
        if (connected(in)) {
            vPtrPHYAQ[c] = readFloat(in);
            writeFloat(out, vPtrPHYAQ[c]);
        } else {
            vPtrPHYAQ[c] = readFloat(out);
        }
        break;
    }
    default:
        break;
    }
}

void execLockedIo(FBlock_t *b)
{
    uint16_t c;
    const uint16_t out = outSlot(b, 1);
    const uint16_t lockNo = outSlot(b, 2);
    const uint16_t valueNo = outSlot(b, 3);
    switch (b->fbdType) {
    case 118:
        // The lock replaces only what output 1 shows; the input array keeps the real channel
        // value.
        if (vPtrPHYDI && channel(b, vPLCMain.diCount, c))
            writeBit(out, readBit(lockNo) ? readBit(valueNo) != 0 : vPtrPHYDI[c] != 0);
        break;
    case 119: {
        if (!vPtrPHYAI || !channel(b, vPLCMain.aiCount, c))
            break;
        // Mode 1 replaces the reading, mode 2 adds the lock value to it, and other values pass it
        // through. With lock value 5 and channel value 20, output 1 gets 5, 25 or 20.
        const float mode = readFloat(lockNo);
        if (mode == 1.0f)
            writeFloat(out, readFloat(valueNo));
        else if (mode == 2.0f)
            writeFloat(out, readFloat(valueNo) + vPtrPHYAI[c]);
        else
            writeFloat(out, vPtrPHYAI[c]);
        break;
    }
    case 121:
        lockedDigitalOut(b, vPtrPHYDQ, vPLCMain.dqCount);
        break;
    case 123:
        lockedDigitalOut(b, vPtrPHYRLY, vPLCMain.rqCount);
        break;
    case 122: {
        if (!vPtrPHYAQ || !channel(b, vPLCMain.aqCount, c))
            break;
        const float mode = readFloat(lockNo);
        const uint16_t in = inSlot(b, 1);
        float value;
        if (mode == 1.0f) {
            value = readFloat(valueNo);
        } else if (mode == 2.0f) {
            value = readFloat(valueNo) + readFloat(in);
        } else if (!connected(in)) {
            // Unlocked and without an input, output 1 is the source and must not be overwritten,
            // so this case leaves before the common write below.
            vPtrPHYAQ[c] = readFloat(out);
            break;
        } else {
            value = readFloat(in);
        }
        vPtrPHYAQ[c] = value;
        writeFloat(out, value);
        break;
    }
    default:
        break;
    }
}

// Estimates the motor's position as milliseconds of travel from the fully closed end, since there
// is no position feedback, then sets the open or close output to bring it towards the demanded
// percentage.
void execFloatingMotor(FBlock_t *b)
{
    const uint16_t in2 = inSlot(b, 2);
    const uint16_t in3 = inSlot(b, 3);
    const int64_t travel = connected(in2) ? int64_t(readLong(in2)) : int64_t(readU32(b, kMotorTravel));
    const int64_t deadBand = connected(in3) ? int64_t(readLong(in3)) : int64_t(readU32(b, kMotorDeadBand));
    if (travel <= 0)
        return;
    float demand = readFloat(inSlot(b, 1));
    // The self-comparison catches NaN, which would pass both range checks and has no defined
    // conversion to an integer.
    if (!(demand == demand) || demand < 0.0f)
        demand = 0.0f;
    if (demand > 100.0f)
        demand = 100.0f;
    // With a travel of 60000 ms, a demand of 25 gives a target of 15000.
    const int64_t target = int64_t(double(travel) * double(demand) / 100.0);
    const uint32_t now = EngineClock::nowMs();
    // A zero stamp means no time base yet; taking the current time makes the first elapsed time 0.
    if (readU32(b, kMotorLastMs) == 0)
        writeU32(b, kMotorLastMs, now);
    const uint16_t openNo = outSlot(b, 1);
    const uint16_t closeNo = outSlot(b, 2);
    const bool wasOpen = readBit(openNo) != 0;
    const bool wasClose = readBit(closeNo) != 0;
    int64_t position = readU32(b, kMotorPosition);
    // The stamp follows the motor while it moves; standing still it keeps the time
    // of the last move, which the end-stop refresh measures from.
    const uint32_t elapsed = now - readU32(b, kMotorLastMs);
    // The outputs still hold the previous decision, so the elapsed time is credited to the
    // direction the motor has been driven in. The unsigned difference stays right when the
    // millisecond clock wraps.
    if (wasOpen || wasClose) {
        if (wasOpen)
            position = std::min<int64_t>(position + elapsed, travel);
        if (wasClose)
            position = std::max<int64_t>(position - elapsed, 0);
        writeU32(b, kMotorLastMs, now);
    } else if (position == 0 && elapsed > 4 * travel) {
        // After a rest at the closed end of more than four travels, the estimate is moved off the
        // stop by the dead band. If the target is still 0, the close output runs until the
        // estimate is back at 0, pressing the motor onto its stop again. The branch below does the
        // same at the open end.
        position += deadBand;
        writeU32(b, kMotorLastMs, now);
    } else if (position >= travel && elapsed > 4 * travel) {
        position -= deadBand;
        writeU32(b, kMotorLastMs, now);
    }
    bool open = false;
    bool close = false;
    // Within the dead band the motor rests, except near an end, where it must run fully home. With
    // travel 60000 and dead band 500, position 29700 and target 30000 stay put, while 59700 and
    // 60000 still open because 500 + 59700 is not below the travel.
    if (position < target)
        open = !(target - position < deadBand && deadBand + position < travel);
    else if (position > target)
        close = !(position - target < deadBand && deadBand < position);
    // Restarts the clock when a movement begins; otherwise the idle time before it would count as
    // travel in the next scan.
    if ((open && !wasOpen) || (close && !wasClose))
        writeU32(b, kMotorLastMs, now);
    writeU32(b, kMotorPosition, uint32_t(std::max<int64_t>(position, 0)));
    writeBit(openNo, open);
    writeBit(closeNo, close);
}

void execAgingManager(FBlock_t *b, int index)
{
    (void)index;
    // The count is limited to what the record can hold, so the list reads below stay inside it.
    const int count = std::min<int>(readU16(b, kMemberCount), kAgingMaxMembers);
    // Without the enable, even faulted members become Available; one whose input 4 is off returns
    // to NotReady when its own block runs.
    if (!readBit(inSlot(b, 1))) {
        for (int m = 0; m < count; ++m) {
            if (FBlock_t *mb = member(b, m)) {
                writeU16(mb, kMemberState, Available);
                writeBit(outSlot(mb, 2), false);
                writeBit(outSlot(mb, 3), false);
            }
        }
        writeU16(b, kRunningMask, 0);
        writeWord(outSlot(b, 1), 0);
        return;
    }
    uint16_t mask = 0;
    // Remembers who was retired in this scan, so that the selection below does not start the same
    // member again at once.
    uint16_t retired = 0;
    for (int m = 0; m < count; ++m) {
        FBlock_t *mb = member(b, m);
        if (!mb)
            continue;
        const uint16_t state = readU16(mb, kMemberState);
        if (state == Running && readU16(mb, kRunMinutes) >= readU16(mb, kAgingTime)) {
            writeU16(mb, kMemberState, Available);
            writeBit(outSlot(mb, 2), false);
            retired = uint16_t(retired | (1u << m));
            continue;
        }
        // Members still starting count as running, so no substitute is requested while they wait
        // for feedback. A faulted member drops out and is replaced.
        if (state == StartRequested || state == Starting || state == Running)
            mask = uint16_t(mask | (1u << m));
    }
    writeU16(b, kRunningMask, mask);
    const uint16_t in2 = inSlot(b, 2);
    int required = connected(in2) ? readWord(in2) : readU16(b, kWorkTogether);
    // The outer limit wins when the list is empty: one member is required, none is found and the
    // selection loop ends.
    required = std::max(1, std::min(required, count));
    int running = 0;
    for (int m = 0; m < count; ++m)
        running += (mask >> m) & 1;
    if (running >= required) {
        writeWord(outSlot(b, 1), mask);
        return;
    }
    writeWord(outSlot(b, 1), 0);
    // Each pass requests the available member with the least run time, and the changed state
    // excludes it from the next pass. Run times of 120, 45 and 45 pick the second member, then the
    // third; a tie goes to the earlier entry.
    for (int missing = required - running; missing > 0; --missing) {
        int best = -1;
        uint32_t bestTime = 0;
        for (int m = 0; m < count; ++m) {
            FBlock_t *mb = member(b, m);
            if (!mb || readU16(mb, kMemberState) != Available || ((retired >> m) & 1))
                continue;
            const uint32_t t = readU32(mb, kRunTime);
            if (best < 0 || t < bestTime) {
                best = m;
                bestTime = t;
            }
        }
        if (best < 0)
            break;
        writeU16(member(b, best), kMemberState, StartRequested);
    }
}

void execAgingMember(FBlock_t *b)
{
    const uint32_t now = EngineClock::nowMs();
    // Done before the state switch, so losing input 4 clears the start and fault outputs in this
    // same scan, whatever the state was.
    if (readBit(inSlot(b, 4)) != 1)
        writeU16(b, kMemberState, NotReady);
    // While input 6 is on, the accumulated minutes are overwritten from input 7.
    if (readBit(inSlot(b, 6)))
        writeU32(b, kRunTime, uint32_t(readLong(inSlot(b, 7))));
    if (connected(inSlot(b, 5)))
        writeU16(b, kAgingTime, readWord(inSlot(b, 5)));
    const bool feedback = readBit(inSlot(b, 2)) != 0;
    const bool fault = readBit(inSlot(b, 3)) != 0;
    switch (readU16(b, kMemberState)) {
    case NotReady:
        writeBit(outSlot(b, 2), false);
        writeBit(outSlot(b, 3), false);
        if (readBit(inSlot(b, 4)) == 1)
            writeU16(b, kMemberState, Available);
        break;
    case Available:
        writeBit(outSlot(b, 2), false);
        writeBit(outSlot(b, 3), false);
        break;
    case StartRequested: {
        writeBit(outSlot(b, 2), true);
        const uint16_t in9 = inSlot(b, 9);
        // The timeout is in seconds: 30 gives a deadline 30000 ms ahead.
        const uint64_t timeout = connected(in9) ? readWord(in9) : readU16(b, kFaultTimeout);
        writeU32(b, kMemberDeadline, EngineClock::deadlineAfter(now, timeout * 1000));
        writeU16(b, kMemberState, Starting);
        break;
    }
    case Starting:
        // Feedback is tested first, so it wins over a fault input or an expired deadline in the
        // same scan.
        if (feedback) {
            writeU16(b, kMemberState, Running);
            writeU16(b, kRunMinutes, 0);
            writeU32(b, kMemberDeadline, EngineClock::deadlineAfter(now, 60000));
        } else if (fault || EngineClock::passed(now, readU32(b, kMemberDeadline))) {
            memberFault(b);
        }
        break;
    case Running:
        if (fault || !feedback) {
            memberFault(b);
        } else if (EngineClock::passed(now, readU32(b, kMemberDeadline))) {
            writeU16(b, kRunMinutes, uint16_t(readU16(b, kRunMinutes) + 1));
            writeU32(b, kRunTime, readU32(b, kRunTime) + 1);
            // The next minute counts from the old deadline, not from now, so late scans do not
            // stretch it: a deadline of 60000 noticed at 60040 moves to 120000.
            writeU32(b, kMemberDeadline, readU32(b, kMemberDeadline) + 60000);
        }
        break;
    // The fault stays latched until input 8 resets it, or until input 4 goes off or the manager is
    // disabled.
    case Fault:
        writeBit(outSlot(b, 2), false);
        writeBit(outSlot(b, 3), true);
        if (readBit(inSlot(b, 8))) {
            writeU16(b, kMemberState, Available);
            writeBit(outSlot(b, 3), false);
        }
        break;
    default:
        writeU16(b, kMemberState, NotReady);
        break;
    }
    writeLong(outSlot(b, 1), int32_t(readU32(b, kRunTime)));
}

void execPacketParser(FBlock_t *b)
{
    // No receive buffer in the simulator: the parser finds no frame.
    writeByRange(outSlot(b, 1), 0.0f);
}

// The level of input 3 is stored in the option bit on each call, whether or not the rising-edge
// option is set.
void execTxPacket(FBlock_t *b)
{
    // No transmit port in the simulator: only the trigger edge is tracked.
    setOptionBit(b, FBlockOptEnableLevel, readBit(inSlot(b, 3)) != 0);
}

} // namespace FbdEngine
