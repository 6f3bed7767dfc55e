#pragma once

// A diagram made the way a user makes it: blocks placed by the add command, links
// dragged from port to port and dropped through the scene, values typed into the
// dialog's fields and OK clicked, the file written and read back into a new editor.

#include "blockfixture.h"
#include "droplink.h"
#include "editfixture.h"

#include "model/kvofileprocessor.h"
#include "scene/arrow.h"

#include <QBuffer>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <cstring>

struct UserDiagram : EditDiagram
{
    // An empty diagram, or one read from a file.
    explicit UserDiagram(ProjectData *model = nullptr)
        : EditDiagram(model)
    {
        // As the editor does with a drop: the link is made when the pair may be linked.
        QObject::connect(scene(), &EditorScene::lineInserted, scene(), [this](PortWidget *start, PortWidget *end) {
            auto command = std::make_unique<AddLineCommand>(start, end, scene());
            if (command->arrow()->status() != Arrow::Ready) {
                command->undo();
                return;
            }
            stack()->push(command.release());
        });
        if (model)
            ItemCreator::buildScene(model, scene(), stack());
    }

    // Drags from a port and drops on another, as the view delivers the drop.
    static void drag(PortWidget *from, PortWidget *onto) { dropLink(from, onto); }

    QByteArray saved()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), data, &buffer))
            return QByteArray();
        return buffer.data();
    }
    // This diagram saved and read back into a new editor.
    std::unique_ptr<UserDiagram> reopened()
    {
        ProjectData *model = KvoFileProcessor::loadFileData(saved());
        return model ? std::make_unique<UserDiagram>(model) : nullptr;
    }

    ChildItem *block(int number)
    {
        for (ChildItem *item : itemsOfType<ChildItem>(ItemType::Block))
            if (item->blockNo() == number)
                return item;
        return nullptr;
    }
};

// The keys of a text, one by one; a character outside Latin-1 as the key that
// brings it (keyClicks would send a zero for it).
inline void typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The user's keys: the field's text selected and replaced.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    typeKeys(edit, text);
}

// The same keys into a spin box.
inline void typeInto(QSpinBox *spin, const QString &text)
{
    spin->setFocus();
    spin->selectAll();
    typeKeys(spin, text);
}

// The same keys into a real spin box.
inline void typeInto(QDoubleSpinBox *spin, const QString &text)
{
    spin->setFocus();
    spin->selectAll();
    typeKeys(spin, text);
}

// A double click on the block in its scene, which opens its dialog.
inline void doubleClick(ChildItem *item)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
    event.setButton(Qt::LeftButton);
    event.setScenePos(item->sceneBoundingRect().center());
    item->scene()->sendEvent(item, &event);
}

// A float's bits, to compare floats exactly (QCOMPARE on floats allows a margin).
inline QByteArray floatBits(float value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value).toHex();
}

inline void clickOk(ChildItem *item)
{
    QTest::mouseClick(dialogButton(item, QDialogButtonBox::Ok), Qt::LeftButton);
    settle();
}
