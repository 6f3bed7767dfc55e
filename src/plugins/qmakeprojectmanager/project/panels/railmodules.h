#pragma once

#include <QList>
#include <QString>

struct pProductFeature_t;

// What the rail knows of a catalogue record: its group on the rail, its channel
// kinds and counts.
namespace RailModules {

// Kinds of channel numbering.
enum ChannelKind { DigitalIn, DigitalOut, AnalogIn, AnalogOut, Relay, Rtd, Thermocouple, LoadCell, Dali };
constexpr int GroupCount = 19;
constexpr int ChannelKindCount = 10;
// The lighting-bus module.
constexpr int DaliModuleCode = 2088;

bool isDaliModule(const pProductFeature_t *record);
// Modules of one group may sit on one rail at most this often.
int groupLimit(int group, int family);

} // namespace RailModules

// The group that orders a module on the rail (0-18).
int moduleGroup(const pProductFeature_t *record);
// The module's channel kinds, those numbered first.
QList<int> channelKinds(const pProductFeature_t *record);
QString channelKindLabel(int kind);
int channelCount(const pProductFeature_t *record, int kind);
// The largest point size from 11 down, in steps of 0.5, at which the text fits the
// width in Arial; never below 1.
double fitPointSize(const QString &text, int width);
