#ifndef CORE_GUI_SELECTDIALOGS_H
#define CORE_GUI_SELECTDIALOGS_H

// Two small frameless modal pickers for the touch screen, built in their
// constructors, run with exec() and read back afterwards:
// CColourSelectDialog shows up to 16 colour squares, four to a row, and
// returns the index of the one touched; CItemSelectDialog shows text buttons
// under a title and returns the index of the one touched, or -1 for Cancel.

#include <QDialog>
#include <QRgb>
#include <QStringList>

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;

class CColourSelectDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxColours = 16;

    CColourSelectDialog(const QRgb* colours, int count, QWidget* parent = nullptr);

    // -1 when the dialog closed without a touch.
    int GetSelectedColour() const { return m_selected; }
    QButtonGroup* GetColourGroup() const { return m_pGroup; }

public slots:
    void onColourClick(int colour);

private:
    QFrame* m_pBackground;
    QButtonGroup* m_pGroup;
    QLabel* m_pTitle;
    int m_selected = -1;
};

class CItemSelectDialog : public QDialog
{
    Q_OBJECT

public:
    CItemSelectDialog(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int GetSelectedItem() const { return m_selected; }
    QButtonGroup* GetItemGroup() const { return m_pGroup; }
    QPushButton* GetCancelButton() const { return m_pCancel; }
    QWidget* GetItemArea() const { return m_pArea; }

public slots:
    void onItemSelect(int index);
    void onCancelClick();

private:
    QFrame* m_pBackground;
    QLabel* m_pTitle;
    QButtonGroup* m_pGroup;
    QPushButton* m_pCancel;
    QWidget* m_pArea;
    int m_selected = -1;
};

#endif
