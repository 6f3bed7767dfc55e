#pragma once

// Small builders of block records for the model tests.

#include "model/blockloaddata.h"
#include "model/category.h"
#include "model/gateconfigreader.h"
#include "records/blockrecords.h"

// A block of a catalogue gate type with its own compiled record.
inline BlockLoadData_t *makeBlock(int fbdType, int number = 0, int localNo = -1)
{
    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(fbdType);
    auto *b = new BlockLoadData_t;
    b->blockCategory = gate ? gate->category : Category::TEMEL_BLOK;
    b->outputType = gate ? gate->outputType : Category::LOGIC_IO;
    quint16 *in = nullptr;
    quint16 *out = nullptr;
    BlockRecords::initGateData(b->blockCategory, &b->fblock, &in, &out, false);
    b->setBlockType(fbdType);
    b->setBlockNo(number);
    b->localBlockNo = localNo;
    return b;
}

// A block-pack block (sub-routine I/O).
inline BlockLoadData_t *makePack(int number, const QString &name = QString())
{
    auto *b = new BlockLoadData_t;
    b->blockCategory = Category::SUBROUTINE_BLOK;
    b->outputType = Category::SUBROUTINE_IO;
    quint16 *in = nullptr;
    quint16 *out = nullptr;
    BlockRecords::initGateData(b->blockCategory, &b->fblock, &in, &out, false);
    b->setBlockType(0);
    b->setBlockNo(number);
    b->customBlockName = name;
    b->subRoutineName = name + QStringLiteral(".skvo");
    return b;
}
