#pragma once
// Test doubles for the window services the core asks for: the message box,
// the message pump and the status bar.

#include "core/host/WindowHost.h"

#include <QCoreApplication>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace tessaly::testing {

// Records every message shown; answers from `answers` in turn, then with
// `answer`. `onShow` runs inside Show, as other handlers could while a real
// box is open.
class FakeMessageBox : public IMessageBox {
public:
    struct Shown {
        QString text;
        Kind kind;
        Buttons buttons;
    };
    Answer Show(const QString& text, Kind kind, Buttons buttons) override
    {
        shown.push_back({text, kind, buttons});
        if (onShow)
            onShow();
        if (!answers.empty()) {
            const Answer next = answers.front();
            answers.pop_front();
            return next;
        }
        return answer;
    }
    Answer answer = AnswerOk;
    std::deque<Answer> answers;
    std::vector<Shown> shown;
    std::function<void()> onShow;
};

// Counts pumps and runs `onPump` in each, as other handlers would run
// inside a real pump. With processEvents set it also processes the
// application's events, as the window's pump does; with sharedLog set it
// writes "pump" there.
class FakePump : public IPump {
public:
    void Pump() override
    {
        ++pumps;
        if (sharedLog)
            sharedLog->append(QStringLiteral("pump"));
        if (processEvents)
            QCoreApplication::processEvents();
        if (onPump)
            onPump();
    }
    int pumps = 0;
    bool processEvents = false;
    QStringList* sharedLog = nullptr;
    std::function<void()> onPump;
};

// Records, in one log, everything the status bar is told:
// "status:<text>", "max:<n>", "value:<n>", in call order.
class FakeStatusBar : public IStatusBar {
public:
    QStringList log;
    // Runs after every gauge value, like a click that lands while the
    // gauge repaints.
    std::function<void(int)> onGaugeValue;

    void SetMainStatus(const QString& text) override { log << QStringLiteral("status:") + text; }
    void SetGaugeMaximum(int maximum) override
    {
        maximum_ = maximum;
        log << QStringLiteral("max:") + QString::number(maximum);
    }
    int GaugeMaximum() const override { return maximum_; }
    void SetGaugeValue(int value) override
    {
        value_ = value;
        log << QStringLiteral("value:") + QString::number(value);
        if (onGaugeValue)
            onGaugeValue(value);
    }
    int GaugeValue() const { return value_; }

    // The status texts only, in order.
    QStringList Statuses() const
    {
        QStringList texts;
        for (const QString& entry : log)
            if (entry.startsWith(QStringLiteral("status:")))
                texts << entry.mid(7);
        return texts;
    }

private:
    int maximum_ = 100;
    int value_ = 0;
};

// The status bar and the pump of one window, as the fetcher sees them: one
// log of both, and a pump that processes events.
class FakeWindow : public FakeStatusBar, public FakePump {
public:
    FakeWindow()
    {
        sharedLog = &log;
        processEvents = true;
    }
};

} // namespace tessaly::testing
