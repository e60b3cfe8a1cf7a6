#include "core/Field/Field.h"

CField::CField() = default;

CField::~CField()
{
    Close();
}

void CField::Close()
{
    if (!m_open)
        return;
    m_open = false;
}

CBoundingRect CField::GetExtents() const
{
    QMutexLocker guard(&m_extentsMutex);
    return m_extents;
}

void CField::ExtendExtents(const CBoundingRect& rect)
{
    QMutexLocker guard(&m_extentsMutex);
    m_extents.Extend(rect);
}

void CField::ClearExtents()
{
    QMutexLocker guard(&m_extentsMutex);
    m_extents = CBoundingRect();
}
