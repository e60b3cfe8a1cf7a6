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
