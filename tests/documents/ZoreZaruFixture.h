#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A file that cannot be opened reads as empty, just like an empty file.
inline QByteArray LeggiFile(const QString& percorso)
{
    QFile file(percorso);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this one: the calling test goes on.
inline void ScriviFile(const QString& percorso, const QByteArray& contenuto)
{
    QFile file(percorso);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contenuto);
}

// The stand-ins of the intermediary's programs with a server folder of the
// test's own; the variables that steer them are cleared after each test.
class ZoreZaruTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZOREZARU_SERVER", Server().toUtf8());
        QDir().mkpath(Lavoro());
        QDir().mkpath(Server());
    }

    void TearDown() override
    {
        // The environment belongs to the whole process, so a variable left set would steer the
        // next test.
        for (const char* variabile : {"ZOREZARU_SERVER", "ZOREZARU_COMPORTAMENTO", "ZOREZARU_RISPOSTA_ValidateFile",
                 "ZOREZARU_RISPOSTA_BookFileName", "ZOREZARU_RISPOSTA_SendFile", "ZOREZARU_RISPOSTA_ViewFile"})
            qunsetenv(variabile);
    }

    static QString Programmi() { return QStringLiteral(DIVIRAVE_BINARY_DIR "/ZoreZaru/"); }
    QString Server() const { return cartella.filePath("server"); }
    QString Lavoro() const { return cartella.filePath("2024/03.tmp"); }
    QString Inviati() const { return cartella.filePath("2024/03.inv"); }
    QString Percorso(const QString& nome) const { return cartella.filePath(nome); }

    // Made anew for each test and deleted with its contents when the fixture is destroyed.
    QTemporaryDir cartella;
};
