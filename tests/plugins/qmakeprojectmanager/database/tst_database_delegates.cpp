/*
 * Tests the item delegates that show table cells as combo boxes or check boxes. Painting is
 * checked by drawing a cell into an image and comparing pixels; editing by running createEditor,
 * setEditorData and setModelData by hand, in the order a view would. The models are small
 * QStandardItemModel objects whose cells hold an entry's position or a 0/1 state.
 */
#include "database/checkboxdelegateate.h"
#include "database/comboboxdelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

namespace {
// Paints one cell into an image of its own size.
template <typename Delegate>
QImage paintCell(const Delegate &delegate, const QModelIndex &index, const QSize &size = QSize(120, 24))
{
    // White is the untouched state that allWhite() looks for, so a delegate that draws nothing
    // leaves the image as filled.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    // Set for each cell, so a disabled look can only come from the index's own flags.
    option.state = QStyle::State_Enabled;
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    delegate.paint(&painter, option, index);
    // The painter must let go of the image before it is handed back.
    painter.end();
    return image;
}

bool allWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}
} // namespace

class TestDatabaseDelegates : public QObject
{
    Q_OBJECT

private slots:
    void listKinds_data();
    void listKinds();
    void objectTypeEditor();
    void noCurrentEntryStoresMinusOne();
    void paintByName();
    void checkBoxSameOverProxy();
    void disabledCellIsBlack();
    void checkBoxCommitsIntegers();
};

// Gives the kind number passed to the delegate, how many entries it offers and the first of them.
// An unknown kind offers none.
void TestDatabaseDelegates::listKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::newRow("protocol") << 0 << 4 << "MODBUS";
    QTest::newRow("class") << 1 << 9 << "0";
    QTest::newRow("periodic") << 2 << 2 << "Disabled";
    QTest::newRow("send method") << 3 << 4 << "OnChange None";
    QTest::newRow("execute") << 4 << 2 << "Execute Only";
    QTest::newRow("object type") << 5 << 75 << "MODREG_TYPE_U16";
    QTest::newRow("analog input") << 6 << 2 << "Current Input";
    QTest::newRow("rtd") << 7 << 4 << "PT 100";
    QTest::newRow("time source") << 8 << 3 << "RTC";
    QTest::newRow("unknown") << 9 << 0 << QString();
}

void TestDatabaseDelegates::listKinds()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QString, first);
    ComboBoxDelegate delegate(kind);
    QCOMPARE(delegate.items().size(), count);
    // value(0) gives an empty string for an empty list, where at(0) would fail.
    QCOMPARE(delegate.items().value(0), first);
}

void TestDatabaseDelegates::objectTypeEditor()
{
    QStandardItemModel model(1, 1);
    // The stored value is a position in the list with separators counted: 18 is the entry right
    // after the separator at 17, and 29 the one after 28.
    model.setData(model.index(0, 0), QStringLiteral("18"));
    ComboBoxDelegate delegate(5);
    QWidget parent;
    // Declared after its parent, so the editor is destroyed first and leaves the parent's child
    // list. The other way round it would be deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QCOMPARE(combo->count(), 75);
    // The separators sit at their positions and cannot be chosen.
    for (int row : {17, 28}) {
        auto *items = qobject_cast<QStandardItemModel *>(combo->model());
        QVERIFY(!(items->item(row)->flags() & Qt::ItemIsSelectable));
    }
    delegate.setEditorData(combo, model.index(0, 0));
    QCOMPARE(combo->currentText(), QStringLiteral("DNP_OBJTYPE_BINARYINPUT      (01)"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("M_SP_NA_1 (1)")));
    delegate.setModelData(combo, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), QStringLiteral("29"));
}

void TestDatabaseDelegates::noCurrentEntryStoresMinusOne()
{
    QStandardItemModel model(1, 1);
    ComboBoxDelegate delegate(0);
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    // An index of -1 means nothing is chosen; it is stored as it is and not turned into entry 0.
    combo->setCurrentIndex(-1);
    delegate.setModelData(combo, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), QStringLiteral("-1"));
}

void TestDatabaseDelegates::paintByName()
{
    QStandardItemModel model(3, 1);
    model.setData(model.index(0, 0), QStringLiteral("4"));   // past the four protocols
    model.setData(model.index(1, 0), QStringLiteral("abc")); // no number: entry 0
    model.setData(model.index(2, 0), QStringLiteral("0"));
    ComboBoxDelegate delegate(0);
    // Valid positions are 0 to 3, so 4 paints nothing at all.
    QVERIFY(allWhite(paintCell(delegate, model.index(0, 0))));
    const QImage text = paintCell(delegate, model.index(1, 0));
    QVERIFY(!allWhite(text));
    // Text that is not a number reads as 0, so both cells must give identical images.
    QCOMPARE(text, paintCell(delegate, model.index(2, 0)));
}

void TestDatabaseDelegates::checkBoxSameOverProxy()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), 1, Qt::EditRole);
    model.setData(model.index(1, 0), 0, Qt::EditRole);
    // A proxy's index belongs to another model, so the delegate has to read through the index and
    // not assume the source model. Unsorted, proxy row 0 is source row 0.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    CheckBoxDelegateate delegate;
    const QImage onSource = paintCell(delegate, model.index(0, 0), QSize(60, 30));
    QCOMPARE(paintCell(delegate, proxy.index(0, 0), QSize(60, 30)), onSource);
    QVERIFY(onSource != paintCell(delegate, model.index(1, 0), QSize(60, 30)));
    // Centred: what is drawn lies around the cell's middle.
    const QSize box = QApplication::style()->sizeFromContents(QStyle::CT_CheckBox, nullptr, QSize());
    QCOMPARE(CheckBoxDelegateate::boxRect(QRect(0, 0, 60, 30), box).center(), QRect(0, 0, 60, 30).center());
}

void TestDatabaseDelegates::disabledCellIsBlack()
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("1")));
    // Without flags the cell counts as disabled and is filled with black, though its value is 1.
    model.item(0, 0)->setFlags(Qt::NoItemFlags);
    CheckBoxDelegateate delegate;
    const QImage image = paintCell(delegate, model.index(0, 0), QSize(20, 10));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), qRgb(0, 0, 0));
}

void TestDatabaseDelegates::checkBoxCommitsIntegers()
{
    QStandardItemModel model(1, 1);
    // The text "true" must load as checked, while saving writes the integers 0 and 1.
    model.setData(model.index(0, 0), QStringLiteral("true"), Qt::EditRole);
    CheckBoxDelegateate delegate;
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *box = qobject_cast<QCheckBox *>(editor.get());
    delegate.setEditorData(box, model.index(0, 0));
    QVERIFY(box->isChecked());
    box->setChecked(false);
    delegate.setModelData(box, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(0));
    box->setChecked(true);
    delegate.setModelData(box, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(1));
}

// Starts a full QApplication, which the widgets, the style and the font used above need.
QTEST_MAIN(TestDatabaseDelegates)
#include "tst_database_delegates.moc"
