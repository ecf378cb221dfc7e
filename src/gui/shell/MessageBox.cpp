/*
 * Shows modal questions through QMessageBox unless an answer was queued first. The answer queue
 * and the list of shown texts are function statics shared by every MessageBox instance, so queued
 * answers are used in order by whichever box asks next. Every asked text is recorded until
 * TakeShownTexts drains it.
 */
#include "gui/shell/MessageBox.h"

#include "core/update/ProductInfo.h"

#include <QMessageBox>
#include <QQueue>

namespace tessaly {

namespace {

// A function-local static is built on first use, so the queue exists whenever the first answer is
// queued or asked for.
QQueue<IMessageBox::Answer>& QueuedAnswers()
{
    static QQueue<IMessageBox::Answer> answers;
    return answers;
}

QStringList& ShownTexts()
{
    static QStringList texts;
    return texts;
}

} // namespace

IMessageBox::Answer MessageBox::Show(const QString& text, Kind kind, Buttons buttons)
{
    // The text is recorded before the queue is checked, so texts answered from the queue are
    // recorded too.
    ShownTexts().append(text);
    if (!QueuedAnswers().isEmpty())
        return QueuedAnswers().dequeue();
    QMessageBox box(kind == Warning ? QMessageBox::Warning : QMessageBox::Information, QString::fromLatin1(ProductName),
                    text, buttons == OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent_);
    // Any result other than Ok maps to AnswerCancel.
    return box.exec() == QMessageBox::Ok ? AnswerOk : AnswerCancel;
}

void MessageBox::SetNextAnswer(Answer answer)
{
    QueuedAnswers().enqueue(answer);
}

QStringList MessageBox::TakeShownTexts()
{
    QStringList texts;
    // Swapping leaves the shared list empty, so the next call returns only the texts shown after
    // this one.
    texts.swap(ShownTexts());
    return texts;
}

} // namespace tessaly
