/*
 * Lays out both pickers at fixed pixel positions without layout objects, so each constructor sets
 * the dialog's geometry first and the shared helpers then size the frame and the title from it.
 * Each choice button joins a QButtonGroup under its index in the caller's list. A touch makes the
 * group emit that id, the slot stores it and ends exec() through accept(), and the getter then
 * gives the caller the index.
 */
#include "core/GUI/SelectDialogs.h"

#include "utilities/ProgramLog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

namespace {

const Qt::WindowFlags kPickerFlags = Qt::Dialog | Qt::FramelessWindowHint;

QFont TitleFont()
{
    QFont font(QStringLiteral("helvetica"));
    font.setPixelSize(24);
    font.setBold(true);
    return font;
}

void Colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Made before the other children, which therefore lie above it. It is sized once from the dialog,
// so setGeometry() must come first.
QFrame* Background(QWidget* dialog)
{
    auto* frame = new QFrame(dialog);
    frame->setGeometry(0, 0, dialog->width(), dialog->height());
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(2);
    return frame;
}

QLabel* Title(QWidget* dialog, const QString& text, const QColor& colour)
{
    auto* label = new QLabel(text, dialog);
    label->setGeometry(0, 0, dialog->width(), 32);
    label->setFont(TitleFont());
    // A label does not fill its background by default; without this the title colour would not
    // show.
    label->setAutoFillBackground(true);
    Colour(label, QPalette::Window, colour);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(2);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The item buttons and their spacing.
const int kItemWidth = 192;
const int kItemHeight = 36;
const int kItemPitch = 48;
const int kColumnGap = 20;
const int kItemsPerColumn = 4;
// Beyond 8 items: up to 8 a column, as many columns as the screen takes.
const int kMostRows = 8;
const int kScreenWidth = 640;
const int kScreenHeight = 480;

} // namespace

// ---------------------------------------------------------------------------

CColourSelectDialog::CColourSelectDialog(const QRgb* colours, int count, QWidget* parent)
    : QDialog(parent, kPickerFlags)
{
    setModal(true);
    setGeometry(184, 92, 272, 304);
    Colour(this, QPalette::WindowText, Qt::black);
    m_pBackground = Background(this);
    m_pTitle = Title(this, tr("Select Color"), QColor(51, 102, 153));

    auto* area = new QWidget(this);
    area->setGeometry(8, 40, 256, 256);
    m_pGroup = new QButtonGroup(this);
    if (!colours)
        count = 0;
    // A null list has already become 0 here, so the loop never reads the pointer. A count of 20 is
    // cut to 16, and the last square, index 15, lands at (192, 192), which just fills the 256 x
    // 256 area.
    count = std::clamp(count, 0, kMaxColours);
    for (int i = 0; i < count; ++i) {
        auto* square = new QPushButton(area);
        // In most styles a flat button paints no face of its own, so the filled palette colour is
        // what the user sees.
        square->setFlat(true);
        square->setAutoFillBackground(true);
        square->setGeometry((i % 4) * 64, (i / 4) * 64, 64, 64);
        Colour(square, QPalette::Button, QColor(colours[i]));
        Colour(square, QPalette::Window, QColor(colours[i]));
        square->setFocusPolicy(Qt::NoFocus);
        m_pGroup->addButton(square, i);
    }
    connect(m_pGroup, &QButtonGroup::idClicked, this, &CColourSelectDialog::onColourClick);
}

void CColourSelectDialog::onColourClick(int colour)
{
    m_selected = colour;
    accept();
}

// ---------------------------------------------------------------------------

CItemSelectDialog::CItemSelectDialog(const QString& title, const QStringList& items, QWidget* parent)
    : QDialog(parent, kPickerFlags)
{
    setModal(true);
    const int n = static_cast<int>(items.size());
    // Up to 4 items one column, up to 8 two; a longer list (a caller's
    // mistake, reported) gets as many columns of up to 8 as it needs, so
    // that every item stays on the screen and can be touched.
    PELVAN_ASSERT(n <= 2 * kItemsPerColumn);
    int rows = kItemsPerColumn;
    int columns = n <= kItemsPerColumn ? 1 : 2;
    int itemWidth = kItemWidth;
    QRect dialog(128, 96, n <= kItemsPerColumn ? 384 : 454, 288);
    QRect area = n <= kItemsPerColumn ? QRect(96, 48, 192, 184) : QRect(26, 48, 403, 184);
    QRect cancel = n <= kItemsPerColumn ? QRect(128, 240, 128, 40) : QRect(163, 240, 128, 40);
    if (n > 2 * kItemsPerColumn) {
        rows = kMostRows;
        // Rounded up, so a part-filled column counts. With 20 items: (20 + 7) / 8 = 3 columns and
        // widest = (640 - 52 - 40) / 3 = 182, so the buttons shrink from 192 to 182. The area is
        // then 586 x 372 and the dialog 638 x 476, placed at (1, 2).
        columns = (n + kMostRows - 1) / kMostRows;
        const int widest = (kScreenWidth - 2 * 26 - kColumnGap * (columns - 1)) / columns;
        // The lower bound of 1 keeps the width positive when the gaps use up the row.
        itemWidth = std::max(1, std::min(kItemWidth, widest));
        const int areaWidth = columns * itemWidth + (columns - 1) * kColumnGap;
        const int areaHeight = (rows - 1) * kItemPitch + kItemHeight;
        const int width = areaWidth + 2 * 26;
        const int height = 48 + areaHeight + 8 + 40 + 8;
        dialog = QRect((kScreenWidth - width) / 2, (kScreenHeight - height) / 2, width, height);
        area = QRect(26, 48, areaWidth, areaHeight);
        cancel = QRect((width - 128) / 2, 48 + areaHeight + 8, 128, 40);
    }
    setGeometry(dialog);
    Colour(this, QPalette::WindowText, Qt::black);
    m_pBackground = Background(this);
    m_pTitle = Title(this, title, QColor(153, 153, 102));

    m_pArea = new QWidget(this);
    m_pArea->setGeometry(area);
    m_pGroup = new QButtonGroup(this);
    for (int i = 0; i < n; ++i) {
        auto* button = new QPushButton(items.at(i), m_pArea);
        const int column = i / rows;
        const int row = i % rows;
        // Filled column by column: with 4 rows, item 5 is column 1, row 1, at (212, 48).
        button->setGeometry(column * (itemWidth + kColumnGap), row * kItemPitch, itemWidth, kItemHeight);
        button->setFocusPolicy(Qt::NoFocus);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press one.
        button->setAutoDefault(false);
        m_pGroup->addButton(button, i);
    }
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setGeometry(cancel);
    m_pCancel->setAutoDefault(false);
    connect(m_pGroup, &QButtonGroup::idClicked, this, &CItemSelectDialog::onItemSelect);
    connect(m_pCancel, &QPushButton::clicked, this, &CItemSelectDialog::onCancelClick);
}

void CItemSelectDialog::onItemSelect(int index)
{
    m_selected = index;
    accept();
}

void CItemSelectDialog::onCancelClick()
{
    // Clears a choice left by an earlier exec() of the same dialog.
    m_selected = -1;
    reject();
}
