#include "plugins/PDControl/Kelto.h"

int CKelto::GetChannelCountForModel(int model)
{
    switch (model) {
    case 7:  // two-channel granular
    case 9:  // two-channel liquid
    case 17: // two-channel anhydrous
        return 2;
    default:
        return 4;
    }
}
