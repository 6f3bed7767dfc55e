/*
 * Two enumerations registered with Qt's meta-object system, and two static lookups that turn an
 * enumerator's spelling into its number. The gate catalogue reader passes them the text of its XML
 * elements, so the spellings here are part of that file's format. Renaming an enumerator still
 * compiles, but the old text then gives -1.
 */
#pragma once

#include <QObject>
#include <QString>

// Carries the value-type and block-category enumerations of the gate
// catalogue; enumerator names are looked up at run time.
class Category
{
    Q_GADGET

public:
    // The name UNDEFINED_IO also looks up as -1, so a caller cannot tell it from an unknown name.
    // MAX_IO_TYPE follows the last type, with the value 5, and must stay at the end; a lookup
    // finds it like the others.
    enum IOType {
        UNDEFINED_IO = -1,
        LOGIC_IO = 0,
        WORD_IO,
        ANALOG_IO,
        LONG_IO,
        SUBROUTINE_IO,
        MAX_IO_TYPE
    };
    Q_ENUM(IOType)

    enum BlockCategory {
        // The values count up from here without gaps: TEMEL_BLOK is 2, WORD_BLOK 3. An enumerator
        // added in the middle renumbers those after it.
        DINPUT = 0,
        DOUTPUT,
        TEMEL_BLOK,
        WORD_BLOK,
        ANALOG_BLOK,
        AINPUT,
        AOUTPUT,
        ZAMANLAYICI_BLOK,
        YARDIMCI_BLOK,
        SAYAC_BLOK,
        SMS_BLOK,
        REGISTER_BLOK,
        IO_BLOK,
        MODBUS_BLOK,
        MODBUSRW_BLOK,
        MODBUSREG_BLOK,
        WORDMATH_BLOK,
        ALARM_BLOK,
        YEAR_BLOK,
        WEEK_BLOK,
        ANMUX_BLOK,
        TEMPSENS_BLOK,
        PID_BLOK,
        FLAG_BLOK,
        TABLE_BLOK,
        ARAMP_BLOK,
        BITMERGE_BLOK,
        TCP_BLOK,
        SERIAL_BLOK,
        LOGBOX_BLOK,
        PHYCOUNTER_BLOK,
        PWM_BLOK,
        RTCGENERATOR_BLOK,
        LONGREG_BLOK,
        LONGMATH_BLOK,
        LONGCMP_BLOK,
        ASTRONOMIK_BLOK,
        SUBROUTINE_BLOK,
        STRING_BLOK,
        CALL_BLOK,
        PTO_BLOK,
        FLOATINGMOTOR_BLOK,
        MODBUSTABLE_BLOK,
        RUNTIME_BLOK,
        SYSTEM_BLOK,
        SYSHHMM_BLOK,
        TIMESAVE_BLOK,
        MUX2_BLOK,
        MACRO_BLOK,
        LIOCONNECTOR_BLOK,
        NTPSYNC_BLOK,
        POINTCALIBRATOR_BLOK,
        RXPACKET_BLOK,
        RXPARSER_BLOK,
        TXPACKET_BLOK,
        EKSEN_BLOK,
        EKSENKONTROL_BLOK,
        AGINGMASTER_BLOK,
        AGINGSLAVE_BLOK,
        TASLINK_MAIN_BLOK,
        TASLINK_REGISTER_BLOK,
        TIMEPLANPICK_BLOK,
        IO_LOCKED_BLOK,
        IEC101_BLOK,
        DNP3_BLOK,
        IEC104_BLOK,
        ANALOGREG_BLOK,
        MODBUSGW_BLOK,
        CHANGEDETECT_BLOK,
        MQTT_BLOK,
        LADDEROR_BLOK,
        SERIALGW_BLOK,
        SNMPAGENT_BLOK,
        SNMPTRAP_BLOK,
        DNS_BLOK,
        DALI_BLOK,
        DALIMNG_BLOK
    };
    Q_ENUM(BlockCategory)

    // Value of the enumerator spelled exactly as name; -1 when there is none.
    static int ioTypeFromName(const QString &name);
    static int blockCategoryFromName(const QString &name);

private:
    Category() = delete;
};
