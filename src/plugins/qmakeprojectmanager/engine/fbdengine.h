#pragma once

// The FBD runtime engine: executes the block records of a compiled device image on
// the PC, one scan per call. Plain C interface over global state; single-threaded.

#include "records/fblock.h"

#include <cstdint>

// Network descriptor. The 4-byte block table lives in the network heap and holds the
// heap offset of each record (the device keeps 32-bit pointers there); the host
// pointers are kept in the side table `blocks`, allocated beside the heap.
struct FbdNetwork_t
{
    uint16_t blockCount;
    uint16_t blocksToEvaluate;
    uint16_t diCount;
    uint16_t dqCount;
    uint16_t aiCount;
    uint16_t aqCount;
    uint16_t rqCount;
    uint16_t rtdCount;
    uint32_t *blockTable;
    FBlock_t **blocks;
    // Macro interpreter working fields: the block whose statements are printed on
    // its next run (0xFFFF: none), the last run's error (1 bad text, 2 statement
    // limit) and the most statements one run may execute.
    uint16_t macroTraceBlock;
    uint16_t macroLastError;
    uint32_t macroStatementCap;
};

// Event entry as read by fbd_get_eventvalue: the value field holds a u8, u16, f32 or
// i32 depending on the block number's range.
struct FbdEventEntry_t
{
    uint16_t blockNo;
    uint16_t reserved;
    uint8_t value[4];
    uint32_t timeStamp;
};

enum FbdValueKind : uint8_t {
    FbdKindNone = 0,
    FbdKindBit = 1,
    FbdKindWord = 2,
    FbdKindFloat = 3,
    FbdKindLong = 4
};

enum FbdLoadResult : int {
    FbdLoaded = 100,
    FbdErrMacroMemory = -1,
    FbdErrMagic = -101,
    FbdErrNoHeap = -102,
    FbdErrImageEndsBeforeRecord = -103,
    FbdErrBlockOrder = -104,
    FbdErrFrame = -105,
    FbdErrTruncatedRecord = -106,
    FbdErrCannotLoad = -108,
    FbdErrShortImage = -109,
    FbdErrIoHeap = -111,
    FbdErrScan = -112,
    FbdErrType = -115
};

constexpr int FbdBitCount = 3000;
constexpr int FbdWordCount = 2000;
constexpr int FbdFloatCount = 1000;
constexpr int FbdLongCount = 328;
constexpr uint16_t FbdFirstWord = 3000;
constexpr uint16_t FbdFirstFloat = 5000;
constexpr uint16_t FbdFirstLong = 6000;
constexpr uint16_t FbdLastValue = 6327;
constexpr uint16_t FbdLastMarkable = 6376;
constexpr int FbdEvaluatedMapSize = 800;
constexpr int FbdMacroMemorySize = 16384;
// The most bytes of macro text an image may carry, every macro block's together: the
// loader refuses texts that reach the memory's end.
constexpr int FbdMacroTextBytes = FbdMacroMemorySize - 1;
constexpr int FbdMacroVariableCount = 50;
// Smallest text buffer fbd_get_blockvalue and fbd_get_eventvalue write into.
constexpr int FbdValueTextSize = 64;

extern "C" {

extern uint8_t vFBDMemmoryBits[FbdBitCount / 8];
extern uint16_t vFBDMemmoryWords[FbdWordCount];
extern float vFBDMemmoryFloats[FbdFloatCount];
extern int32_t vFBDMemmoryLongs[FbdLongCount];
extern uint8_t vFBDEvaluatedMap[FbdEvaluatedMapSize];

extern FbdNetwork_t vPLCMain;
extern uint32_t vPlcRunState;
extern uint16_t vPlcCode;
extern uint16_t vErrorBlock_number;

extern uint8_t *vPtrPHYDI;
extern uint8_t *vPtrPHYDQ;
extern float *vPtrPHYAI;
extern float *vPtrPHYAQ;
extern uint8_t *vPtrPHYRLY;
extern float *vPtrPHYTEMP;
extern uint16_t *vPtrPHYTEMP_ResistorShift;

extern uint8_t vFBDMacroMemory[FbdMacroMemorySize];
extern float vFBDMacroVariables[FbdMacroVariableCount];

void fbd_set_image(const uint8_t *image, uint32_t length);
int NetNetworks_get_ram_requirements(void);
int NetLoadsNetworks(void);
// What a result of NetLoadsNetworks means, in words; after a failure
// fbd_get_error_block names the block under work.
const char *fbd_load_result_text(int result);

int16_t fbd_cycle_network(void);
void fbd_exec_block(FbdNetwork_t *network, FBlock_t *block);

FBlock_t *fbd_get_block(FbdNetwork_t *network, uint16_t blockNo);
uint8_t fbd_get_pathvalue(uint16_t blockNo, void *out, uint8_t kind);
uint8_t fbd_get_pathtype(uint16_t blockNo);
uint8_t fbd_get_bits(uint16_t blockNo);
uint16_t fbd_get_words(uint16_t blockNo);
float fbd_get_analogs(uint16_t blockNo);
int32_t fbd_get_longs(uint16_t blockNo);
void fbd_update_bits(uint16_t blockNo, uint16_t value);
void fbd_update_words(uint16_t blockNo, uint16_t value);
void fbd_update_analogs(uint16_t blockNo, float value);
void fbd_update_longs(uint16_t blockNo, int32_t value);
void fbd_update_blockvalue(uint16_t blockNo, float value);
// As fbd_update_blockvalue, but a long takes every 32-bit value whole (a float would
// round it beyond 2^24).
void fbd_update_blockvalue_exact(uint16_t blockNo, double value);
// `text` must hold at least FbdValueTextSize bytes.
void fbd_get_blockvalue(uint16_t blockNo, char *text);
void fbd_get_eventvalue(uint16_t blockNo, char *text, const FbdEventEntry_t *entry);
void *fbd_get_data_ptr(uint16_t blockNo, uint16_t *count, uint8_t *isTable);
uint16_t fbd_get_error_block(void);
// Clears the value memory, the evaluated map and the macro variables, as a device
// has them when it powers up. A load leaves them as they are.
void fbd_clear_values(void);

} // extern "C"
