#include "plugins/ProductivityMonitoring/CodeNumberKeyboard.h"

#include "core/Field/DataDictionary.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "platform/Paths.h"
#include "utilities/FontsAndPalettes.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

const CDataDictionary& EmptyDictionary()
{
    static const CDataDictionary empty;
    return empty;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

CodeNumberKeyboard::CodeNumberKeyboard(QWidget* parent, const char* name, const CDataDictionary* dictionary)
    : CSteeringDialog(parent, name, false, Qt::WindowFlags()), m_pDictionary(dictionary)
{
    if (!m_pDictionary)
        m_pDictionary = GuiServices::DataDictionary();
    if (!m_pDictionary)
        m_pDictionary = &EmptyDictionary();
    setMinimumSize(640, 480);
    setMaximumSize(640, 480);
    setBaseSize(640, 480);
    // The forms' body size, so the driver reads the entries and the keys as
    // on every other form.
    setFont(kFontHelvetica16);
    setFocusPolicy(Qt::NoFocus);

    m_pCode = new QLineEdit(this);
    m_pCode->setObjectName(QStringLiteral("lineEditCode"));
    m_pCode->setGeometry(30, 60, 530, 48);
    m_pCode->setReadOnly(true);
    m_pBackSpace = MakeButton(this, "buttonBackSpace", QStringLiteral("<<"), QRect(568, 60, 55, 50));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("listBoxEntries"));
    m_pList->setGeometry(30, 130, 390, 260);
    static const int kColumns[3] = {436, 502, 568};
    static const int kRows[3] = {143, 206, 269};
    for (int digit = 0; digit <= 9; ++digit) {
        const QRect place = digit == 0 ? QRect(436, 332, 55, 55)
                                       : QRect(kColumns[(digit - 1) % 3], kRows[(digit - 1) / 3], 55, 55);
        const QByteArray name = "button" + QByteArray::number(digit);
        QPushButton* button = MakeButton(this, name.constData(), QString::number(digit), place);
        // The digits as large and bold as the number keyboard's.
        button->setFont(kFontHelvetica24Bold);
        button->setShortcut(QKeySequence(QString::number(digit)));
        connect(button, &QPushButton::clicked, this, [this, button] { AddKey(button); });
    }
    m_pClear = MakeButton(this, "buttonClear", QString(), QRect(502, 332, 120, 55));
    m_pOkay = MakeButton(this, "buttonOkay", QString(), QRect(500, 420, 128, 48));
    m_pCancel = MakeButton(this, "buttonCancel", QString(), QRect(10, 420, 128, 48));
    m_pOperatorLabel = new QLabel(this);
    m_pOperatorLabel->setObjectName(QStringLiteral("textLabelOperator"));
    m_pOperatorLabel->setGeometry(30, 430, 80, 31);
    m_pOperator = new QLineEdit(this);
    m_pOperator->setObjectName(QStringLiteral("textEditOperator"));
    m_pOperator->setGeometry(120, 430, 370, 30);
    m_pOperator->setReadOnly(true);
    m_pOperator->installEventFilter(this);

    connect(m_pBackSpace, &QPushButton::clicked, this, &CodeNumberKeyboard::onButtonBackSpace);
    connect(m_pClear, &QPushButton::clicked, this, &CodeNumberKeyboard::onButtonClear);
    connect(m_pOkay, &QPushButton::clicked, this, &CodeNumberKeyboard::buttonOkay_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &CodeNumberKeyboard::buttonCancel_clicked);
    connect(m_pList, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
        if (m_pList->count() > 0 && m_pList->currentItem()) {
            m_pCode->setText(m_pList->currentItem()->text());
            m_pOkay->setEnabled(true);
        }
    });
    setTabOrder(m_pClear, m_pBackSpace);
    setTabOrder(m_pBackSpace, m_pOkay);
    setTabOrder(m_pOkay, m_pCancel);
    languageChange();
    init();
    SetCategory(CDataDictionary::eStoppageReason);
}

void CodeNumberKeyboard::languageChange()
{
    setWindowTitle(tr("CodeNumberKeyboard"));
    m_pClear->setText(tr("Clear"));
    m_pOkay->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
    m_pOperatorLabel->setText(tr("Operator"));
}

void CodeNumberKeyboard::init()
{
    m_pOkay->setGeometry(500, 420, 128, 48);
    m_pCancel->setGeometry(10, 420, 128, 48);
    m_pOkay->setEnabled(false);
    m_keyInput = true;
    m_pCancel->hide();
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &CodeNumberKeyboard::timerDone);
    m_pTimer->start(kFileCheckMs);
}

void CodeNumberKeyboard::SetCategory(int category)
{
    m_category = category;
    const bool operatorMode = category == CDataDictionary::eOperator;
    m_pOperator->setVisible(!operatorMode);
    m_pOperatorLabel->setVisible(!operatorMode);
    SetTitle(operatorMode ? tr("Enter Operator Name") : tr("Enter Stoppage Reason"));
    if (category >= 0 && category < CDataDictionary::eSectionCount)
        m_entries = m_pDictionary->GetSection(category);
    else
        m_entries.clear();
}

void CodeNumberKeyboard::SetOperator(const QString& text)
{
    m_pOperator->setText(text);
}

QString CodeNumberKeyboard::GetOperator() const
{
    return m_pOperator->text();
}

QString CodeNumberKeyboard::GetCode() const
{
    return m_pCode->text();
}

void CodeNumberKeyboard::showEvent(QShowEvent* event)
{
    CSteeringDialog::showEvent(event);
    ShowAllEntries();
}

void CodeNumberKeyboard::ShowAllEntries()
{
    m_pList->clear();
    m_pList->addItems(m_entries);
}

void CodeNumberKeyboard::AddKey(QPushButton* button)
{
    if (!m_keyInput || !button)
        return;
    m_typed += button->text();
    FilterEntries();
}

void CodeNumberKeyboard::FilterEntries()
{
    m_keyInput = false;
    m_pList->clear();
    for (const QString& entry : m_entries) {
        if (entry.startsWith(m_typed)) {
            m_pList->addItem(entry);
            m_keyInput = true;
        }
    }
    if (m_keyInput) {
        m_pList->setCurrentRow(0);
        m_pCode->setText(m_pList->item(0)->text());
        m_pCode->setSelection(0, m_typed.size());
        m_pOkay->setEnabled(true);
    } else {
        m_pCode->setText(tr("Code not found"));
        m_pOkay->setEnabled(false);
    }
}

void CodeNumberKeyboard::onButtonClear()
{
    m_typed.clear();
    m_pCode->clear();
    m_pList->clear();
    m_pOkay->setEnabled(false);
    ShowAllEntries();
    m_keyInput = true;
}

void CodeNumberKeyboard::onButtonBackSpace()
{
    if (m_typed.size() >= 2) {
        m_typed.chop(1);
        FilterEntries();
    } else {
        onButtonClear();
    }
}

void CodeNumberKeyboard::textEditOperator_clicked(int, int)
{
    CodeNumberKeyboard chooser(nullptr, "CodeNumberKeyboard", m_pDictionary);
    chooser.SetCategory(CDataDictionary::eOperator);
    // A keypad closed by the file check has no choice: the operator stays.
    if (chooser.exec() == QDialog::Accepted && !chooser.GetCode().isEmpty())
        m_pOperator->setText(chooser.GetCode());
}

bool CodeNumberKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pOperator && event->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        textEditOperator_clicked(pos.y(), pos.x());
        return true;
    }
    return CSteeringDialog::eventFilter(watched, event);
}

void CodeNumberKeyboard::timerDone()
{
    if (QFileInfo::exists(Platform::Path("/mnt/cardext/Tillnav/Data Dictionary/LDL.XML")))
        return;
    CMessageBox::WarningCustom(this, tr("No Stoppage reasons defined.\n\nCannot record event."), tr("OK"));
    reject();
}
