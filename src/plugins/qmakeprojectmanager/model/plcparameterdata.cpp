/*
 * Takes a copy of a device parameter file and points named views into it, one group for each
 * optional section. The product code in the settings record selects the features, and these alone
 * decide which sections are expected and where each begins. The views point into bytes shared
 * between copies of the record, so a write through one shows in the other copies.
 */
#include "model/plcparameterdata.h"

#include "model/pproductfeature.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// All views go null together, so a section that the new file lacks cannot keep pointing into the
// previous file's bytes.
void PlcParameterData::resetViews()
{
    header = nullptr;
    extended0 = extended2 = extended76 = extended84 = extended92 = nullptr;
    std::fill(std::begin(extendedEntries), std::end(extendedEntries), nullptr);
    gsmUserName = gsmPassword = gsm64 = gsmApn = nullptr;
    eth2Mac = eth2Address = eth2Netmask = eth2Gateway = nullptr;
    lcd0 = lcd4 = lcd28 = nullptr;
    wifiClientPassword = wifiClientSsid = wifiClientAddress = wifi52 = nullptr;
    wifiClientGateway = wifiMode = wifiCountry = nullptr;
    std::fill(std::begin(wifiWords), std::end(wifiWords), nullptr);
    wifiHotspotSsid = wifiHotspotAddress = wifiClientDhcp = nullptr;
    std::fill(std::begin(wifiBytes), std::end(wifiBytes), nullptr);
    end = nullptr;
}

void PlcParameterData::clear()
{
    resetViews();
}

void PlcParameterData::parse(const char *data, int size)
{
    if (!data || size < 0)
        size = 0;
    // copy before letting go of the old bytes: the data may be this record's own
    std::shared_ptr<char> bytes(new char[size_t(size) + 1], std::default_delete<char[]>());
    if (size > 0)
        std::memcpy(bytes.get(), data, size_t(size));
    length = size;
    m_bytes = bytes;
    resetViews();
    raw = m_bytes.get();
    if (size < kSectionStart)
        return;
    header = raw;

    // The low byte comes first: 0xE9 then 0x03 gives 0x03E9, code 1001. The quint8 casts keep
    // bytes above 0x7F from being sign-extended.
    const quint16 code = quint16(quint8(raw[kProductCodeOffset]))
        | quint16(quint16(quint8(raw[kProductCodeOffset + 1])) << 8);
    const pProductFeature_t *product = getProductFeature(code);

    int pos = kSectionStart;
    // Once a section is cut off, nothing after it lies where the layout says.
    bool cut = false;
    auto fits = [&](int sectionSize) {
        // With a size of 400, a 124-byte block at 324 would end at 448 and is cut; a 16-byte
        // section after it is then refused too, although 340 is within the size.
        cut = cut || pos + sectionSize > size;
        return !cut;
    };

    // The order of these blocks is the order of the sections in the file. The feature is tested
    // before fits, so a section the model does not have neither moves pos nor sets cut.
    if (product && product->family == 2 && fits(kExtendedSize)) {
        char *s = raw + pos;
        extended0 = s;
        extended2 = s + 2;
        for (int i = 0; i < 8; ++i)
            extendedEntries[i] = s + 4 + 8 * i;
        extended76 = s + 76;
        extended84 = s + 84;
        extended92 = s + 92;
        pos += kExtendedSize;
    }
    if (product && product->gsmModem && fits(kGsmSize)) {
        char *s = raw + pos;
        gsmUserName = s;
        gsmPassword = s + 32;
        gsm64 = s + 64;
        gsmApn = s + 72;
        pos += kGsmSize;
    }
    if (product && product->ethernetPorts == 2 && fits(kEthernet2Size)) {
        char *s = raw + pos;
        eth2Mac = s;
        eth2Address = s + 4;
        eth2Netmask = s + 8;
        eth2Gateway = s + 12;
        pos += kEthernet2Size;
    }
    if (product && product->lcd && fits(kLcdSize)) {
        char *s = raw + pos;
        lcd0 = s;
        lcd4 = s + 4;
        lcd28 = s + 28;
        pos += kLcdSize;
    }
    if (product && product->wifi && fits(kWifiSize)) {
        char *s = raw + pos;
        wifiClientPassword = s;
        wifiClientSsid = s + 24;
        wifiClientAddress = s + 48;
        wifi52 = s + 52;
        wifiClientGateway = s + 56;
        wifiMode = s + 60;
        wifiCountry = s + 64;
        for (int i = 0; i < 8; ++i)
            wifiWords[i] = s + 72 + 4 * i;
        wifiHotspotSsid = s + 124;
        wifiHotspotAddress = s + 148;
        wifiClientDhcp = s + 152;
        for (int i = 0; i < 4; ++i)
            wifiBytes[i] = s + 153 + i;
        pos += kWifiSize;
    }
    // Just past the last section laid out, which may lie before the end of the data; for an
    // unknown product it is raw + 324.
    end = raw + pos;
}
