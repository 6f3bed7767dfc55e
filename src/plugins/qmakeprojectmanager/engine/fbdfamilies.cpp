// Evaluators of the timer, arithmetic, PID, table, macro and I/O families: for
// now they only let the scan mark their outputs.
#include "engine/fbdinternal.h"
#include "engine/fbdpid.h"

namespace FbdEngine {
// Every evaluator down to execTxPacket has an empty body: a call leaves the record and the value
// memory as they were, so a block's output keeps the value it had before the call.
void execTimer(FBlock_t *) {}
void execCounter(FBlock_t *) {}
void execOnOffController(FBlock_t *) {}
void execRunTime(FBlock_t *) {}
void execSystemBlock(FBlock_t *) {}
void execSystemHhmm(FBlock_t *) {}
void execSaveTime(FBlock_t *) {}
void execFirstScan(FBlock_t *) {}
void execIntMath(FBlock_t *) {}
void execComparator(FBlock_t *) {}
void execAnalog(FBlock_t *) {}
void execRamp(FBlock_t *) {}
void execMultiplexer(FBlock_t *) {}
void execPointCalibrator(FBlock_t *) {}
void execChangeDetector(FBlock_t *) {}
void execPid(FBlock_t *, int) {}
void loadPid(FBlock_t *) {}
void execTable(FBlock_t *, int) {}
void execTableOperation(FBlock_t *, int) {}
void execMacro(FBlock_t *) {}
void execPhysicalIo(FBlock_t *) {}
void execLockedIo(FBlock_t *) {}
void execFloatingMotor(FBlock_t *) {}
void execAgingManager(FBlock_t *, int) {}
void execAgingMember(FBlock_t *) {}
void execPacketParser(FBlock_t *) {}
void execTxPacket(FBlock_t *) {}
}
extern "C" {
// Storage for the array fbdengine.h declares extern; being static it starts as zeros, and the C
// linkage here matches that declaration.
float vFBDMacroVariables[FbdMacroVariableCount];
}
