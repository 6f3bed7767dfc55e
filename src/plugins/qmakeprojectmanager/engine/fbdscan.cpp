// One scan over the loaded network and the dispatch of a block to its evaluator.

#include "engine/fbdinternal.h"

namespace FbdEngine {

namespace {

inline void markOutputs(FBlock_t *b, int first, int last)
{
    for (int slot = first; slot <= last; ++slot)
        markEvaluated(outSlot(b, slot));
}

void execAt(int index)
{
    FBlock_t *b = network().blocks[index];
    const uint16_t type = b->fbdType;
    switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 43: case 61: case 105:
        execBasicGate(b);
        break;
    case 11: case 94: case 42: case 68:
        execRegister(b);
        break;
    case 57: case 58: case 59: case 106:
        execFlag(b);
        break;
    case 133:
        execLadderOr(b);
        break;
    case 17: case 18: case 19: case 20: case 21: case 22:
        execTimer(b);
        break;
    case 23: case 129:
        execCounter(b);
        break;
    case 52:
        execOnOffController(b);
        break;
    case 79:
        execRunTime(b);
        break;
    case 80:
        execFirstScan(b);
        break;
    case 82: case 83: case 85: case 86: case 87: case 88: case 89: case 112:
        execSystemBlock(b);
        break;
    case 84:
        execSystemHhmm(b);
        markOutputs(b, 2, 2);
        break;
    case 90:
        execSaveTime(b);
        break;
    case 16: case 70:
        execComparator(b);
        break;
    case 51: case 69:
        execIntMath(b);
        break;
    case 24: case 25: case 26: case 27:
        execAnalog(b);
        break;
    case 36:
        execRamp(b);
        break;
    case 55: case 91: case 92: case 93:
        execMultiplexer(b);
        break;
    case 62:
        execBitMerge(b);
        break;
    case 102:
        execPointCalibrator(b);
        break;
    case 130:
        execChangeDetector(b);
        break;
    case 35:
        execPid(b, index);
        break;
    case 37: case 38: case 96: case 97:
        execTable(b, index);
        break;
    case 39: case 60: case 98: case 99:
        execTableOperation(b, index);
        break;
    case 100:
        execMacro(b);
        markOutputs(b, 2, 2);
        break;
    case 28: case 29: case 30: case 31: case 32:
        execPhysicalIo(b);
        break;
    case 118: case 119: case 121: case 122: case 123:
        execLockedIo(b);
        markOutputs(b, 2, 3);
        break;
    case 108:
        execPacketParser(b);
        markOutputs(b, 2, 2);
        break;
    case 109:
        execTxPacket(b);
        break;
    case 113:
        execAgingManager(b, index);
        break;
    case 114:
        execAgingMember(b);
        markOutputs(b, 2, 3);
        break;
    case 77:
        execFloatingMotor(b);
        markOutputs(b, 2, 2);
        break;
    // Blocks served by the device only: their outputs keep what the simulator writes.
    case 9: case 64: case 74: case 111: case 117: case 124: case 125: case 126: case 136: case 138:
        markOutputs(b, 2, 2);
        break;
    case 13: case 48: case 49: case 50:
        markOutputs(b, 2, 4);
        break;
    case 33: case 71: case 110: case 120: case 132: case 139:
        markOutputs(b, 2, 3);
        break;
    case 140:
        markOutputs(b, 2, 7);
        break;
    case 40: case 41: case 44: case 56: case 134:
        return; // refused by the loader; never marked
    default:
        break;
    }
    markEvaluated(b->blockNo);
}

} // namespace

} // namespace FbdEngine

using namespace FbdEngine;

extern "C" {

int16_t fbd_cycle_network(void)
{
    std::memset(vFBDEvaluatedMap, 0, 796);
    vPLCMain.blocksToEvaluate = vPLCMain.blockCount;
    if (vPlcRunState != 1 || vPLCMain.blockCount == 0)
        return 0;
    Network &net = network();
    const int count = vPLCMain.blockCount;
    BlockInfo *info = net.info.data();
    uint8_t *done = net.done.data();
    std::memset(done, 0, size_t(count));
    int passes = 0; // returned on success, capped to stay non-negative
    for (;;) {
        const uint16_t before = vPLCMain.blocksToEvaluate;
        ++passes;
        for (int i = 0; i < count; ++i) {
            if (done[i] || isEvaluated(info[i].blockNo))
                continue;
            bool ready = true;
            const int k = info[i].waitInputs;
            for (int s = 1; s <= k; ++s) {
                const uint16_t n = inSlot(info[i].rec, s);
                if (n == FBlockUnconnected || n == FBlockConstantOne)
                    continue;
                if (!isEvaluated(n)) {
                    ready = false;
                    break;
                }
            }
            if (!ready)
                continue;
            execAt(i);
            done[i] = 1;
            if (--vPLCMain.blocksToEvaluate == 0)
                return int16_t(passes < 32767 ? passes : 32767);
        }
        if (vPLCMain.blocksToEvaluate == before)
            break;
    }
    vErrorBlock_number = FBlockUnconnected;
    for (int i = 0; i < count; ++i) {
        if (!isEvaluated(info[i].blockNo)) {
            vErrorBlock_number = info[i].blockNo;
            break;
        }
    }
    return FbdErrScan;
}

void fbd_exec_block(FbdNetwork_t *net, FBlock_t *block)
{
    if (!block || (net && net != &vPLCMain))
        return;
    const Network &n = network();
    for (size_t i = 0; i < n.blocks.size(); ++i) {
        if (n.blocks[i] == block) {
            execAt(int(i));
            return;
        }
    }
}

} // extern "C"
