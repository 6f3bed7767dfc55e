#pragma once

#include <QChar>
#include <QtGlobal>

// Unit kinds of the 16-bit token string that the parser writes and the
// evaluator and writer read.
enum ProTokenKind : ushort {
    EndOfBlock = 0,
    LineNumber = 1,
    AssignSet = 2,
    AssignAppend = 3,
    AssignAppendUnique = 4,
    AssignRemove = 5,
    AssignReplace = 6,
    ValueEnd = 7,
    Word = 8,
    HashedWord = 9,
    VarRef = 10,
    PropertyRef = 11,
    EnvRef = 12,
    FuncRef = 13,
    ArgNext = 14,
    ArgsEnd = 15,
    Condition = 16,
    TestCall = 17,
    Return = 18,
    Break = 19,
    Next = 20,
    Not = 21,
    And = 22,
    Or = 23,
    Branch = 24,
    ForLoop = 25,
    DefineTest = 26,
    DefineReplace = 27
};

enum ProTokenFlag : ushort {
    KindMask = 0xff,
    QuotedFlag = 0x100,
    NewWordFlag = 0x200
};

// The unit before an assignment's value: the number of its words when it starts
// with a literal word, this when there are as many or more.
constexpr ushort ManyWordsHint = 0xFFFF;

// 28-bit hash of names stored in token strings and of value strings.
uint valueHash(const QChar *chars, int count);
