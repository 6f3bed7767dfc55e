#include "records/fbdcommondef.h"

// Indexed by fbd type. Sizes follow the category layout of each type; the
// inactive types 40, 41 and 44 keep their older 18-byte records.
extern "C" {
const FbdCommonDef_t vFbdCommonDefTable[FbdTypeCount] = {
    {0, 18, 4, 1}, // EdgeGate
    {1, 18, 1, 1}, // NotGate
    {2, 18, 4, 1}, // OrGate
    {3, 18, 4, 1}, // NorGate
    {4, 18, 4, 1}, // NandGate
    {5, 18, 4, 1}, // AndGate
    {6, 18, 4, 1}, // XorGate
    {7, 18, 0, 1}, // HighGate
    {8, 18, 0, 1}, // LowGate
    {9, 26, 2, 2}, // SMSReceiver
    {10, 26, 4, 0}, // SMSSend
    {11, 16, 2, 1}, // WordregGate
    {12, 14, 2, 0}, // LoggerGate
    {13, 30, 1, 4}, // ModbusrtumasterGate
    {14, 28, 2, 1}, // ModbuswordreadGate
    {15, 28, 2, 1}, // ModbusfloatreadGate
    {16, 22, 4, 1}, // WordcompGate
    {17, 28, 2, 1}, // CekmedelayGate
    {18, 28, 2, 1}, // DusmedelayGate
    {19, 28, 3, 1}, // CekmedusmedelayGate
    {20, 28, 3, 1}, // CekmedelaykalGate
    {21, 28, 2, 1}, // TmroutputrelayGate
    {22, 28, 2, 1}, // SympulsegenGate
    {23, 20, 3, 1}, // TmrupdownGate
    {24, 28, 2, 1}, // SlopeCalibrator
    {25, 28, 4, 1}, // AnalogcompGate
    {26, 28, 3, 1}, // AnalogmathGate
    {27, 28, 4, 1}, // AnaloghysteresisGate
    {28, 14, 0, 1}, // DinputGate
    {29, 14, 1, 1}, // DoutputGate
    {30, 14, 0, 1}, // AinputgateGate
    {31, 14, 1, 1}, // AoutputgateGate
    {32, 14, 1, 1}, // RelayoutGate
    {33, 44, 4, 3}, // FastcounterinputGate
    {34, 14, 0, 1}, // RTDtempinputGate
    {35, 92, 12, 1}, // PidcontrollerGate
    {36, 42, 5, 1}, // AnalogRampGate
    {37, 28, 2, 1}, // WordTablo
    {38, 28, 2, 1}, // AnalogTablo
    {39, 28, 3, 1}, // WordTabloOperGate
    {40, 18, 3, 1}, // YeartimerGate
    {41, 18, 3, 1}, // WeektimerGate
    {42, 18, 2, 1}, // AnalogregisterGate
    {43, 18, 3, 1}, // ImpulserelayGate
    {44, 18, 3, 1}, // LockrelayGate
    {45, 24, 3, 0}, // PwmGate
    {46, 28, 3, 1}, // ModbuswordwriteGate
    {47, 28, 3, 1}, // ModbusfloatwriteGate
    {48, 30, 1, 4}, // ModbustcpmasterGate
    {49, 30, 2, 4}, // ModbustcpslaveGate
    {50, 30, 2, 4}, // ModbusrtuslaveGate
    {51, 18, 3, 1}, // WordmathGate
    {52, 44, 6, 1}, // GenelalarmGate
    {53, 22, 3, 1}, // HaftalikalarmGate
    {54, 20, 2, 1}, // YillikalarmGate
    {55, 36, 6, 1}, // AnalogQuartMultiplexer
    {56, 12, 1, 1}, // RTDTempSensor
    {57, 10, 1, 1}, // BinaryBayrak
    {58, 10, 1, 1}, // WordBayrak
    {59, 10, 1, 1}, // AnalogBayrak
    {60, 28, 3, 1}, // AnalogTabloOperGate
    {61, 18, 4, 1}, // ShiftGate
    {62, 24, 8, 1}, // BitMergeGate
    {63, 24, 0, 1}, // SerialPortBlock
    {64, 30, 3, 2}, // TCPSocketBlock
    {65, 14, 2, 0}, // PLCSleep
    {66, 14, 2, 0}, // PersistentRegistersSave
    {67, 28, 0, 1}, // RealTimePulseGenerator
    {68, 18, 2, 1}, // LongReg
    {69, 20, 3, 1}, // LongMath
    {70, 26, 4, 1}, // LongCmp
    {71, 34, 3, 3}, // AstronomicalTimer
    {72, 16, 0, 1}, // StringReference
    {73, 16, 3, 1}, // StringManipulation
    {74, 28, 1, 2}, // DTMFIncomingCall
    {75, 28, 2, 1}, // DTMFOriginateCall
    {76, 44, 8, 1}, // PulseTrainOut
    {77, 32, 3, 2}, // FloatingMotor
    {78, 32, 3, 1}, // ModbusReadWriteTable
    {79, 22, 2, 1}, // RunTimeBlock
    {80, 10, 0, 1}, // FirstScanBitBlock
    {81, 10, 0, 1}, // ResetCounter
    {82, 10, 0, 1}, // SystemSeconds
    {83, 10, 0, 1}, // SysMilisecondsBlock
    {84, 14, 0, 2}, // SystemHHMM
    {85, 10, 0, 1}, // SystemDayOfWeek
    {86, 10, 0, 1}, // SystemDayOfMonth
    {87, 10, 0, 1}, // SystemDayOfYear
    {88, 10, 0, 1}, // SystemMonth
    {89, 10, 0, 1}, // SystemYear
    {90, 22, 7, 1}, // SaveTimeBlock
    {91, 14, 3, 1}, // WordDualMultiplexer
    {92, 14, 3, 1}, // LongDualMultiplexer
    {93, 14, 3, 1}, // AnalogDualMultiplexer
    {94, 16, 2, 1}, // BinaryRegBlock
    {95, 16, 3, 1}, // StringOperation
    {96, 28, 2, 1}, // LongTableBlock
    {97, 28, 2, 1}, // BitTableBlock
    {98, 28, 3, 1}, // LongTableOperationBlock
    {99, 28, 3, 1}, // BitTableOperationBlock
    {100, 26, 5, 2}, // MacroBlock
    {101, 20, 3, 1}, // NtpSyncBlock
    {102, 36, 6, 1}, // PointCalibrator
    {103, 28, 2, 1}, // ModbusLongReadBlock
    {104, 28, 3, 1}, // ModbusLongWriteBlock
    {105, 18, 4, 1}, // CustomGate
    {106, 10, 1, 1}, // LongFlag
    {107, 28, 1, 1}, // RxPackage
    {108, 24, 1, 2}, // PackageParser
    {109, 88, 3, 1}, // TxPackage
    {110, 56, 3, 3}, // AxisDefinition
    {111, 48, 8, 2}, // AxisControl
    {112, 10, 0, 1}, // GSMSignalQuality
    {113, 58, 2, 1}, // AgingManager
    {114, 46, 9, 3}, // AgingMember
    {115, 28, 1, 1}, // TaslinkMain
    {116, 16, 0, 1}, // TaslinkRegister
    {117, 20, 0, 2}, // TimePlanPicker
    {118, 22, 0, 3}, // LockedDinputGate
    {119, 22, 0, 3}, // LockedAinputGate
    {120, 22, 0, 3}, // LockedRTDtempinputGate
    {121, 22, 1, 3}, // LockedDoutputGate
    {122, 22, 1, 3}, // LockedAoutputGate
    {123, 22, 1, 3}, // LockedRelayOutputGate
    {124, 34, 3, 2}, // IEC101Slave
    {125, 26, 3, 2}, // Dnp3Slave
    {126, 42, 3, 2}, // IEC104Slave
    {127, 10, 1, 0}, // SystemReset
    {128, 50, 2, 0}, // ModbusGateway
    {129, 20, 3, 1}, // TmrupdownGate2
    {130, 22, 2, 1}, // ChangeDetector
    {131, 30, 2, 1}, // ModbusStatus
    {132, 218, 2, 3}, // Mqtt
    {133, 40, 16, 1}, // Ladder OR
    {134, 18, 1, 1}, // ContactCoil
    {135, 38, 4, 0}, // Serial Gateway
    {136, 50, 1, 2}, // SNMP Agent
    {137, 28, 2, 1}, // SNMP Trap
    {138, 34, 1, 2}, // DNSBlock
    {139, 34, 5, 3}, // DaliBlock
    {140, 74, 11, 7}, // DaliManagerBlock
};
}

bool fbdTypeLoadable(int type)
{
    return type >= 0 && type < FbdTypeCount && type != 40 && type != 41 && type != 44 && type != 56
        && type != FbdContactCoilType;
}

bool fbdTypeRunnable(int type)
{
    return fbdTypeLoadable(type) || type == FbdContactCoilType;
}
