#pragma once

#include <QGraphicsItem>

// The graphics item types of the diagram editor (QGraphicsItem::type()).
namespace ItemType {
enum : int {
    Note = QGraphicsItem::UserType + 3,
    Link = QGraphicsItem::UserType + 4,
    Base = QGraphicsItem::UserType + 14,
    Block = QGraphicsItem::UserType + 15,
    Port = QGraphicsItem::UserType + 16,
    Connection = QGraphicsItem::UserType + 17,
    BusbarPort = QGraphicsItem::UserType + 19,
    LineLabel = QGraphicsItem::UserType + 20,
    BlockGroup = QGraphicsItem::UserType + 25,
    LibraryConnector = QGraphicsItem::UserType + 29,
    ContactCoil = QGraphicsItem::UserType + 30,
    PackBlock = QGraphicsItem::UserType + 33,
    MissingPack = QGraphicsItem::UserType + 34,
    KeptBlock = QGraphicsItem::UserType + 36,
};
} // namespace ItemType

// The edit modes of the scene.
namespace EditMode {
enum : int {
    InsertItem = 0, InsertLine = 1, AddText = 2, MoveItem = 3, Selection = 4, InsertLineLabel = 5,
    InsertBlockGroup = 6, InsertLibIO = 7, InsertSubRoutineBlocks = 8, InsertLineLabelInit = 9, InsertContact = 10,
    InsertCoil = 11, InsertInvertedContact = 12, InsertInvertedCoil = 13
};
} // namespace EditMode

// The run states the editor shows a diagram in.
namespace RunState {
enum : int { Simulation = 0, Online = 2, Editing = 5 };
} // namespace RunState
