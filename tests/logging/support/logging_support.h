// Shared helpers of the logging tests: files in temporary folders, the independent ADIF reader
// and writer (node, adif-parser-ts), GeodSolve, and faults that make a file write fail.
#pragma once
#include "../../support/file_size_limit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qvlogtest {

inline QByteArray readFile(QString const &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray{};
}

inline bool writeFile(QString const &path, QByteArray const &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs a program to its end; its standard output, or a null array when it failed.
inline QByteArray run(QString const &program, QStringList const &args, QByteArray const &input = {},
                      QString *errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return {};
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (errors)
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QByteArray out = p.readAllStandardOutput();
    if (out.isNull())
        out = QByteArray("");
    return out;
}

#ifdef QV_ADIF_JS
// adif-parser-ts reading a file as this program writes it (UTF-8, lengths in bytes):
// {"header": {...}, "records": [{...}]}.
inline QJsonObject peerParse(QString const &file)
{
    QString errors;
    QByteArray const out =
        run(QStringLiteral("node"), {QStringLiteral(QV_ADIF_JS), QStringLiteral("parse"), file}, {}, &errors);
    EXPECT_FALSE(out.isNull()) << errors.toStdString();
    return QJsonDocument::fromJson(out).object();
}

// adif-parser-ts writing {"header", "records"} as ADI text to out.
inline bool peerFormat(QJsonObject const &adif, QString const &jsonFile, QString const &out)
{
    writeFile(jsonFile, QJsonDocument(adif).toJson());
    QString errors;
    bool const ok =
        !run(QStringLiteral("node"), {QStringLiteral(QV_ADIF_JS), QStringLiteral("format"), jsonFile, out}, {}, &errors)
             .isNull();
    EXPECT_TRUE(ok) << errors.toStdString();
    return ok;
}
#endif

using qvtest::FileSizeLimit;

} // namespace qvlogtest
