#pragma once

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

// A control of a form by its name, as the form's layout names it; the test
// fails when there is none.
template <typename T = QLineEdit>
T* Controllo(QWidget& form, const char* name)
{
    T* control = form.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}
