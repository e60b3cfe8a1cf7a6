#ifndef CORE_OPERATIONS_VARIETY_H
#define CORE_OPERATIONS_VARIETY_H

// One material the operator applies (a seed variety or another product):
// its name, map colour, place in the open event's material list and its
// record-keeping attributes.

#include <QRgb>
#include <QString>

class ConfigItem;

class CEventAttributes
{
public:
    // The text attributes, in their stored order.
    enum EText {
        eSeedVariety, eSeedRateUnits, eFertiliserType, eFertiliserRateUnits,
        eChemical1Type, eChemical1EPA, eChemical1Carrier,
        eChemical2Type, eChemical2EPA, eChemical2Carrier,
        eChemical3Type, eChemical3EPA, eChemical3Carrier,
        eChemical4Type, eChemical4EPA, eChemical4Carrier,
        eUserDefined1, eUserDefined2, eUserDefined3, eUserDefined4, eUserDefined5,
        eUserDefined6, eUserDefined7, eUserDefined8, eUserDefined9, eUserDefined10,
        eTextCount
    };
    // The rate attributes.
    enum ERate { eSeedRate, eFertiliserRate, eChemical1Rate, eChemical2Rate, eChemical3Rate, eChemical4Rate, eRateCount };

    virtual ~CEventAttributes() = default;

    // An index outside the enumeration reads as empty / 0.0 and sets nothing.
    QString GetText(int which) const;
    void SetText(int which, const QString& text);
    double GetRate(int which) const;
    void SetRate(int which, double rate);

    QString GetSeedVariety() const { return GetText(eSeedVariety); }
    void SetSeedVariety(const QString& text) { SetText(eSeedVariety, text); }
    double GetSeedRate() const { return GetRate(eSeedRate); }
    void SetSeedRate(double rate) { SetRate(eSeedRate, rate); }
    QString GetFertiliserType() const { return GetText(eFertiliserType); }
    void SetFertiliserType(const QString& text) { SetText(eFertiliserType, text); }
    double GetFertiliserRate() const { return GetRate(eFertiliserRate); }
    void SetFertiliserRate(double rate) { SetRate(eFertiliserRate, rate); }
    // Chemical n (1 to 4).
    QString GetChemicalType(int n) const { return GetText(ChemicalText(n, 0)); }
    void SetChemicalType(int n, const QString& text) { SetText(ChemicalText(n, 0), text); }
    QString GetChemicalEPA(int n) const { return GetText(ChemicalText(n, 1)); }
    void SetChemicalEPA(int n, const QString& text) { SetText(ChemicalText(n, 1), text); }
    QString GetChemicalCarrier(int n) const { return GetText(ChemicalText(n, 2)); }
    void SetChemicalCarrier(int n, const QString& text) { SetText(ChemicalText(n, 2), text); }
    double GetChemicalRate(int n) const { return n >= 1 && n <= 4 ? GetRate(eChemical1Rate + n - 1) : 0.0; }
    void SetChemicalRate(int n, double rate)
    {
        if (n >= 1 && n <= 4)
            SetRate(eChemical1Rate + n - 1, rate);
    }
    // User-defined text n (1 to 10).
    QString GetUserDefined(int n) const { return n >= 1 && n <= 10 ? GetText(eUserDefined1 + n - 1) : QString(); }
    void SetUserDefined(int n, const QString& text)
    {
        if (n >= 1 && n <= 10)
            SetText(eUserDefined1 + n - 1, text);
    }

    bool operator==(const CEventAttributes& other) const;
    bool operator!=(const CEventAttributes& other) const { return !(*this == other); }

private:
    static int ChemicalText(int n, int part) { return n >= 1 && n <= 4 ? eChemical1Type + 3 * (n - 1) + part : -1; }

    QString m_Texts[eTextCount];
    double m_Rates[eRateCount] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

class CVariety
{
public:
    static const int kMaxNameLength = 32;

    CVariety();
    CVariety(const CVariety& other) = default;
    CVariety& operator=(const CVariety& other) = default;
    virtual ~CVariety() = default;

    // Keeps the first 32 characters (whole characters, never a cut one) and
    // logs the name as given.
    void SetName(const QString& name);
    QString GetName() const { return m_Name; }
    // Same name, character by character; false for null.
    bool IsSame(const CVariety* other) const;
    QRgb GetColour() const { return m_Colour; }
    void SetColour(QRgb colour) { m_Colour = colour; }
    int GetIndex() const { return m_Index; }
    void SetIndex(int index) { m_Index = index; }
    CEventAttributes& GetAttributes() { return m_Attributes; }
    const CEventAttributes& GetAttributes() const { return m_Attributes; }

    // Appends a "variety" branch with "name" and "colour".
    void WriteToConfiguration(ConfigItem* node) const;

private:
    QString m_Name;
    QRgb m_Colour;
    int m_Index;
    CEventAttributes m_Attributes;
};

#endif
