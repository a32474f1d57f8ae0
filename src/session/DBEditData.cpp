/*
 * Only forwards the parent; the editing behaviour comes from TEditData.
 */
#include "session/DBEditData.h"

TDBEditData::TDBEditData(QWidget* parent)
    : TEditData(parent)
{
}
