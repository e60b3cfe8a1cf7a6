/*
 * Builds a form of four single-choice lists and turns their selected rows into four numbers and
 * back. The constructor places the widgets, the captions and buttons still without text, and
 * languageChange then supplies texts and list entries, so the lists have rows before anyone
 * presets or reads them. setPortSettings and getPortSettings deal in row indices, not in the
 * values shown, which makes the order of the entries part of the interface. The two buttons end
 * the form with accept or reject.
 */
#include "core/Receiver/PortSettingsDialog.h"

#include "core/GUI/FormWidgets.h"
#include "utilities/FontsAndPalettes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// The helpers here are free functions without the class's tr(), so the translation context is
// named by hand; texts are looked up under exactly this name.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CPortSettingsDialog", text);
}

QListWidget* List(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = FormWidgets::Placed<QListWidget>(parent, name, geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Refills a list in the current language and keeps the selected row. A list without one, as on the
// first filling, gets the row current instead: the baud rates start on row 4, "38400".
void Fill(QListWidget* list, std::initializer_list<const char*> texts, int current)
{
    // Read before clear(), which leaves no current row.
    const int row = list->currentRow();
    list->clear();
    for (const char* text : texts)
        list->addItem(Tr(text));
    list->setCurrentRow(row >= 0 && row < list->count() ? row : current);
}

// An index outside the list changes nothing, so a -1 from getPortSettings handed back here leaves
// the selection as it is.
void Select(QListWidget* list, int row)
{
    if (row >= 0 && row < list->count())
        list->setCurrentRow(row);
}

} // namespace

CPortSettingsDialog::CPortSettingsDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    m_pBaudLabel = FormWidgets::Label(this, QString(), "textLabelBaudRate", QRect(10, 55, 150, 20));
    m_pBaud = List(this, "listBoxBaudRate", QRect(10, 85, 150, 290));
    m_pParityLabel = FormWidgets::Label(this, QString(), "textLabelParity", QRect(200, 55, 150, 20));
    m_pParity = List(this, "listBoxParity", QRect(200, 85, 150, 135));
    m_pDataBitsLabel = FormWidgets::Label(this, QString(), "textLabelDataBits", QRect(380, 55, 150, 20));
    m_pDataBits = List(this, "listBoxDataBits", QRect(380, 85, 150, 135));
    m_pStopBitsLabel = FormWidgets::Label(this, QString(), "textLabelStopBits", QRect(380, 235, 150, 20));
    m_pStopBits = List(this, "listBoxStopBits", QRect(380, 265, 150, 105));
    m_pOk = FormWidgets::Button(this, QString(), "buttonOK", QRect(500, 420, 128, 48));
    m_pOk->setDefault(true);
    m_pCancel = FormWidgets::Button(this, QString(), "buttonCancel", QRect(10, 420, 128, 48));
    // Before SetTitle below, which takes the window title set in here.
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &CPortSettingsDialog::onOkay);
    connect(m_pCancel, &QPushButton::clicked, this, &CPortSettingsDialog::onCancel);

    for (QWidget* widget : findChildren<QWidget*>())
        widget->setFont(kFontHelvetica16);
    // The captions as tall as their font's line, a parity's "y" whole.
    for (QLabel* caption : {m_pBaudLabel, m_pParityLabel, m_pDataBitsLabel, m_pStopBitsLabel})
        FormWidgets::TallEnough(caption);
    // After the body's font: the title bar keeps its own.
    SetTitle(windowTitle());
    m_pOk->move(500, 420);
    m_pCancel->move(10, 420);
}

CPortSettingsDialog::~CPortSettingsDialog() = default;

void CPortSettingsDialog::languageChange()
{
    setWindowTitle(Tr("Port Settings"));
    m_pBaudLabel->setText(Tr("Baud Rate"));
    m_pParityLabel->setText(Tr("Parity"));
    m_pDataBitsLabel->setText(Tr("Data Bits"));
    m_pStopBitsLabel->setText(Tr("Stop Bits"));
    m_pOk->setText(Tr("OK"));
    m_pCancel->setText(Tr("Cancel"));
    // The row is the code the caller gets: a new entry anywhere but at the end shifts the codes
    // after it. The last argument is the row selected at first, here 38400, None, 8 and 1.
    Fill(m_pBaud, {"2400", "4800", "9600", "19200", "38400", "57600"}, 4);
    Fill(m_pParity, {"None", "Odd", "Even"}, 0);
    Fill(m_pDataBits, {"5", "6", "7", "8"}, 3);
    Fill(m_pStopBits, {"1", "1.5", "2"}, 0);
}

void CPortSettingsDialog::setPortSettings(int baudRate, int parity, int dataBits, int stopBits)
{
    Select(m_pBaud, baudRate);
    Select(m_pParity, parity);
    Select(m_pDataBits, dataBits);
    Select(m_pStopBits, stopBits);
}

void CPortSettingsDialog::getPortSettings(int& riBaudRate, int& riParity, int& riDataBits, int& riStopBits) const
{
    // With 9600, None, 8 and 1 selected the four results are 2, 0, 3 and 0.
    riBaudRate = m_pBaud->currentRow();
    riParity = m_pParity->currentRow();
    riDataBits = m_pDataBits->currentRow();
    riStopBits = m_pStopBits->currentRow();
}

void CPortSettingsDialog::onOkay()
{
    accept();
}

void CPortSettingsDialog::onCancel()
{
    reject();
}
