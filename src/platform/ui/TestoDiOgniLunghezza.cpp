/*
 * Lifts the edit's length limit to the largest int.
 */
#include "platform/ui/TestoDiOgniLunghezza.h"

#include <QLineEdit>
#include <limits>

void TestoDiOgniLunghezza(QLineEdit* edit)
{
    edit->setMaxLength(std::numeric_limits<int>::max());
}
