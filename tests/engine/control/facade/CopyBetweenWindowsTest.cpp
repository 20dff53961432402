// Copy and paste between two open recordings through the engine: a sound another program put on
// the clipboard is pasted even while a window holds a copy; the copy of another window is pasted
// once the clipboard was emptied; a closed window's copy is forgotten.
#include "fakes/EngineFixture.h"

#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace CopyBetweenWindowsTestDetail {

constexpr int kRate = 16000;

class CopyBetweenWindows : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        QGuiApplication::clipboard()->clear();
        engine->initialize();
        a = open(QStringLiteral("a.wav"), 220.0);
        b = open(QStringLiteral("b.wav"), 330.0);
        ASSERT_TRUE(a && b);
    }

    void TearDown() override
    {
        QGuiApplication::clipboard()->clear();
        EngineFixture::TearDown();
    }

    FileSession* open(const QString& name, double frequency)
    {
        const QString path = dir.filePath(name);
        if (!EngineFakes::writeSineWav(path, kRate, kRate, frequency, 8000.0))
            return nullptr;
        FileSession* session = engine->createFileSession(true, nullptr, nullptr);
        return session->openFile(path.toStdWString(), nullptr) ? session : nullptr;
    }

    static int frames(FileSession* session) { return int(session->fileManager()->frameCount()); }

    // Copies [1000, 3000) of window a.
    void copyFromA()
    {
        engine->activateFileSession(a, false);
        impl().setSelection(FrameRange(1000, 3000), 0, 0, false);
        ASSERT_TRUE(engine->copySelection(false, true));
        ASSERT_EQ(impl().copySourceSession(), a);
    }

    // Window b, the cursor at its start and nothing selected.
    void goToB()
    {
        engine->activateFileSession(b, false);
        impl().clearSelection(false);
        engine->setCursor(0, true, false);
    }

    FileSession* a = nullptr;
    FileSession* b = nullptr;
};

TEST_F(CopyBetweenWindows, AnotherProgramsSoundOnTheClipboardIsPastedEvenWithACopySource)
{
    copyFromA();
    const QString foreignPath = dir.filePath(QStringLiteral("foreign.wav"));
    ASSERT_TRUE(EngineFakes::writeSineWav(foreignPath, kRate, 500, 440.0, 4000.0));
    QFile foreign(foreignPath);
    ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("audio/wav"), foreign.readAll());
    QGuiApplication::clipboard()->setMimeData(data);

    goToB();
    ASSERT_TRUE(engine->canPaste());
    ASSERT_TRUE(engine->pasteSelection());
    EXPECT_EQ(frames(b), kRate + 500);
    EXPECT_EQ(frames(a), kRate);
    // The pasted sound is now the window's own copy.
    EXPECT_EQ(impl().copySourceSession(), b);
}

TEST_F(CopyBetweenWindows, AnotherWindowsCopyIsPastedAfterTheClipboardWasEmptied)
{
    copyFromA();
    QGuiApplication::clipboard()->clear();
    goToB();
    ASSERT_TRUE(engine->canPaste());
    ASSERT_TRUE(engine->pasteSelection());
    EXPECT_EQ(frames(b), kRate + 2000);

    // Pasting into the copying window itself uses its own copy.
    engine->activateFileSession(a, false);
    impl().clearSelection(false);
    engine->setCursor(0, true, false);
    ASSERT_TRUE(engine->pasteSelection());
    EXPECT_EQ(frames(a), kRate + 2000);
}

TEST_F(CopyBetweenWindows, AClosedWindowsCopyIsForgotten)
{
    copyFromA();
    QGuiApplication::clipboard()->clear();
    engine->closeFileSession(a);
    a = nullptr;
    EXPECT_EQ(impl().copySourceSession(), nullptr);
    EXPECT_FALSE(engine->canPaste());
    goToB();
    EXPECT_FALSE(engine->pasteSelection());
    EXPECT_EQ(frames(b), kRate);
}

TEST_F(CopyBetweenWindows, ACutCanBePastedInTheOtherWindow)
{
    engine->activateFileSession(a, false);
    impl().setSelection(FrameRange(1000, 3000), 0, 0, false);
    engine->cutSelection();
    EXPECT_EQ(frames(a), kRate - 2000);
    QGuiApplication::clipboard()->clear();
    goToB();
    ASSERT_TRUE(engine->pasteSelection());
    EXPECT_EQ(frames(b), kRate + 2000);
}

} // namespace CopyBetweenWindowsTestDetail
