#pragma once

#include <QtGlobal>

#include <memory>

// A device parameter file as the project holds it: its own copy of the bytes and
// views onto the optional sections that the device's model carries. Copies share
// the bytes; parsing a new file makes new bytes and leaves the old ones to the
// copies that still point into them.
struct PlcParameterData
{
    static constexpr int kRecordOffset = 0;
    static constexpr int kSectionStart = 324;   // sections follow the settings record
    static constexpr int kProductCodeOffset = 22;
    static constexpr int kExtendedSize = 124;   // models of family 2
    static constexpr int kGsmSize = 136;
    static constexpr int kEthernet2Size = 16;
    static constexpr int kLcdSize = 52;
    static constexpr int kWifiSize = 172;

    int length = 0;
    quint8 flag = 0;
    char *raw = nullptr;
    char *header = nullptr;   // the settings record; null unless a whole record is there

    // Extended settings block (family 2)
    char *extended0 = nullptr;
    char *extended2 = nullptr;
    char *extendedEntries[8] = {};   // at 4 + 8 * i
    char *extended76 = nullptr;
    char *extended84 = nullptr;
    char *extended92 = nullptr;

    // GSM modem section
    char *gsmUserName = nullptr;     // +0
    char *gsmPassword = nullptr;     // +32
    char *gsm64 = nullptr;           // +64
    char *gsmApn = nullptr;          // +72

    // Second Ethernet port
    char *eth2Mac = nullptr;         // +0
    char *eth2Address = nullptr;     // +4
    char *eth2Netmask = nullptr;     // +8
    char *eth2Gateway = nullptr;     // +12

    // LCD display section
    char *lcd0 = nullptr;
    char *lcd4 = nullptr;
    char *lcd28 = nullptr;

    // WiFi section
    char *wifiClientPassword = nullptr;  // +0
    char *wifiClientSsid = nullptr;      // +24
    char *wifiClientAddress = nullptr;   // +48
    char *wifi52 = nullptr;              // +52
    char *wifiClientGateway = nullptr;   // +56
    char *wifiMode = nullptr;            // +60
    char *wifiCountry = nullptr;         // +64
    char *wifiWords[8] = {};             // +72 + 4 * i: pool start/end, hotspot DNS 1/2, lease,
                                         // client DNS 1/2, hotspot password (+100)
    char *wifiHotspotSsid = nullptr;     // +124
    char *wifiHotspotAddress = nullptr;  // +148
    char *wifiClientDhcp = nullptr;      // +152
    char *wifiBytes[4] = {};             // +153 .. +156
    char *end = nullptr;

    // Copies the file into new bytes and lays the sections out by the features of
    // the product named at byte 22. A file shorter than the settings record gives
    // no record and no sections; a section that does not fit gives no views.
    void parse(const char *data, int size);
    // Drops the record and section views (length and bytes stay).
    void clear();
    bool isEmpty() const { return header == nullptr; }

private:
    void resetViews();
    std::shared_ptr<char> m_bytes;
};
