#pragma once
// The main window's controls as the tests reach them: by their object
// names, as a user reaches them by what they do.

#include <QComboBox>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace tessaly::testing {

// The control called `name`; a missing one fails the test and is null.
template <typename Control>
Control* Find(const QObject& window, const char* name)
{
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << "no control named " << name;
    return control;
}

// Picks an entry of the interval list as the user does (the list tells its
// choice by `activated`, which setCurrentIndex alone does not send).
inline void ChooseInterval(const QObject& window, int index)
{
    auto* list = Find<QComboBox>(window, "intervalList");
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace tessaly::testing
