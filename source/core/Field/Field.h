#ifndef CORE_FIELD_FIELD_H
#define CORE_FIELD_FIELD_H

// The open field with its client, farm, field and event records and the
// data-card files that hold them.

#include <QObject>
#include <QString>

class CField : public QObject
{
public:
    CField();
    ~CField() override;

    bool IsOpen() const { return m_open; }
    // Saves the field's files and leaves the field; nothing when none is open.
    void Close();

private:
    bool m_open = false;
};

#endif
