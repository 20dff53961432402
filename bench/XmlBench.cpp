// A generated settings document of several MB (profiles with numeric, boolean and text
// attributes, nested slider lists, texts with entities), parsed and written back with our
// document model, beside QXmlStreamReader/QXmlStreamWriter doing the same work in the same run.
// Qt's reader streams tokens without building a tree, so "parse" compares our tree building with
// Qt's bare tokenising; "round trip" compares UTF-8 text to UTF-8 text on both sides.
//
// Wide strings take four bytes a character here, so on machines where fresh pages are expensive
// (virtual machines) the first touch of new memory can outweigh the parsing and writing itself.
// With QD_BENCH_WARM_HEAP=1 freed memory stays in the process, which measures both sides' own
// work; without it every iteration pays for fresh pages as a one-off load or save does.
#include "foundation/StringUtils.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kProfiles = 5000;

const bool warmHeap = [] {
    const char* value = std::getenv("QD_BENCH_WARM_HEAP");
    if (!value || std::string(value) != "1")
        return false;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

// The document as UTF-8, built with our model and writer once.
const std::string& documentUtf8()
{
    static const std::string text = [] {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        AdvXMLParser::Document document(L"Harmexa");
        AdvXMLParser::Element* root = document.getRootElement();
        setXmlInt(root->getOrAddAttribute(L"releaseVersion"), 7);
        setXmlInt(root->getOrAddAttribute(L"build"), 8802);
        AdvXMLParser::Element* table = root->addElement(L"AnalyzerDataTable");
        setXmlText(table->getOrAddAttribute(L"current"), L"Standard");
        for (int p = 0; p < kProfiles; ++p) {
            AdvXMLParser::Element* profile = table->addElement(L"AnalyzerData");
            setAttributeString(profile->getOrAddAttribute(L"name"), L"Profile " + std::to_wstring(p) + L" \"Gr\u00F6\u00DFe\" & Co");
            setAttributeString(profile->getOrAddAttribute(L"category"), L"Singing");
            setXmlInt(profile->getOrAddAttribute(L"numPointsPerTransform"), 1 << (8 + next() % 6));
            setXmlDouble(profile->getOrAddAttribute(L"overlap"), (next() % 1000) / 1000.0);
            setXmlFloat(profile->getOrAddAttribute(L"minFrequency"), static_cast<float>(next() % 20000) / 7.0f);
            setXmlDouble(profile->getOrAddAttribute(L"a1Freq"), 440.0 + (next() % 100) / 10.0);
            setXmlBool(profile->getOrAddAttribute(L"isDefault"), next() % 2 == 0);
            setXmlBool(profile->getOrAddAttribute(L"isVisible"), true);
            setXmlUInt(profile->getOrAddAttribute(L"color"), next());
            AdvXMLParser::Element* sliders = profile->addElement(L"Sliders");
            for (int s = 0; s < 8; ++s) {
                AdvXMLParser::Element* slider = sliders->addElement(L"Slider");
                setXmlDouble(slider->getOrAddAttribute(L"f"), 55.0 + next() % 2000 / 3.0);
                setXmlInt(slider->getOrAddAttribute(L"o"), static_cast<int>(next() % 32));
                setXmlInt(slider->getOrAddAttribute(L"u"), static_cast<int>(next() % 4));
                setXmlDouble(slider->getOrAddAttribute(L"b"), next() % 100000 / 10.0);
                setXmlDouble(slider->getOrAddAttribute(L"e"), next() % 100000 / 10.0);
            }
            setXmlText(profile->addElement(L"Description"), L"Narrowband <analysis> & harmonics; 'quoted' text");
        }
        return wideToUtf8(AdvXMLParser::writeToString(document));
    }();
    return text;
}

const std::wstring& documentWide()
{
    static const std::wstring text = utf8ToWide(documentUtf8());
    return text;
}

const QString& documentQString()
{
    static const QString text = QString::fromUtf8(documentUtf8().data(), static_cast<qsizetype>(documentUtf8().size()));
    return text;
}

// Qt's counterpart of an in-memory tree: the recorded token stream.
struct Token
{
    QXmlStreamReader::TokenType type;
    QString name;
    QString text;
    QXmlStreamAttributes attributes;
};

const std::vector<Token>& documentTokens()
{
    static const std::vector<Token> tokens = [] {
        std::vector<Token> list;
        QXmlStreamReader reader(documentQString());
        while (!reader.atEnd()) {
            const auto type = reader.readNext();
            if (type == QXmlStreamReader::StartElement)
                list.push_back({type, reader.name().toString(), QString(), reader.attributes()});
            else if (type == QXmlStreamReader::EndElement)
                list.push_back({type, QString(), QString(), {}});
            else if (type == QXmlStreamReader::Characters && !reader.isWhitespace())
                list.push_back({type, QString(), reader.text().toString(), {}});
        }
        return list;
    }();
    return tokens;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(documentUtf8().size()));
    state.counters["MB"] = static_cast<double>(documentUtf8().size()) / 1e6;
    state.counters["warmHeap"] = warmHeap ? 1 : 0;
}

// Our parser builds the tree from wide text.
void BM_Ours_Parse(benchmark::State& state)
{
    const std::wstring& text = documentWide();
    AdvXMLParser::Parser parser;
    for (auto _ : state) {
        auto document = parser.parse(text);
        benchmark::DoNotOptimize(document.get());
    }
    setBytes(state);
}
BENCHMARK(BM_Ours_Parse)->Unit(benchmark::kMillisecond);

// Qt's reader tokenises the same text and looks at every attribute value.
void BM_Qt_Read(benchmark::State& state)
{
    const QString& text = documentQString();
    for (auto _ : state) {
        QXmlStreamReader reader(text);
        qsizetype total = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                for (const auto& attribute : reader.attributes())
                    total += attribute.value().size();
        }
        if (reader.hasError())
            state.SkipWithError("Qt reader failed");
        benchmark::DoNotOptimize(total);
    }
    setBytes(state);
}
BENCHMARK(BM_Qt_Read)->Unit(benchmark::kMillisecond);

// Our writer serialises the tree.
void BM_Ours_Write(benchmark::State& state)
{
    AdvXMLParser::Parser parser;
    const auto document = parser.parse(documentWide());
    for (auto _ : state) {
        std::wstring out;
        AdvXMLParser::XmlWriter writer(out);
        document->write(writer);
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_Ours_Write)->Unit(benchmark::kMillisecond);

// Qt's writer serialises the recorded tokens with the same indentation.
void BM_Qt_Write(benchmark::State& state)
{
    const std::vector<Token>& tokens = documentTokens();
    for (auto _ : state) {
        QString out;
        QXmlStreamWriter writer(&out);
        writer.setAutoFormatting(true);
        writer.setAutoFormattingIndent(2);
        writer.writeStartDocument();
        for (const Token& t : tokens) {
            if (t.type == QXmlStreamReader::StartElement) {
                writer.writeStartElement(t.name);
                writer.writeAttributes(t.attributes);
            } else if (t.type == QXmlStreamReader::EndElement) {
                writer.writeEndElement();
            } else {
                writer.writeCharacters(t.text);
            }
        }
        writer.writeEndDocument();
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_Qt_Write)->Unit(benchmark::kMillisecond);

// File text to file text: UTF-8 decode, parse into the tree, write, UTF-8 encode.
void BM_Ours_RoundTripUtf8(benchmark::State& state)
{
    const std::string& bytes = documentUtf8();
    AdvXMLParser::Parser parser;
    for (auto _ : state) {
        const auto document = parser.parse(utf8ToWide(bytes));
        const std::string out = wideToUtf8(AdvXMLParser::writeToString(*document));
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_Ours_RoundTripUtf8)->Unit(benchmark::kMillisecond);

// The same with Qt: the reader's tokens copied straight into the writer, UTF-8 on both ends.
void BM_Qt_RoundTripUtf8(benchmark::State& state)
{
    const QByteArray bytes = QByteArray::fromRawData(documentUtf8().data(), static_cast<qsizetype>(documentUtf8().size()));
    for (auto _ : state) {
        QByteArray out;
        QXmlStreamReader reader(bytes);
        QXmlStreamWriter writer(&out);
        writer.setAutoFormatting(true);
        writer.setAutoFormattingIndent(2);
        while (!reader.atEnd()) {
            const auto type = reader.readNext();
            if (type == QXmlStreamReader::Characters && reader.isWhitespace())
                continue;
            writer.writeCurrentToken(reader);
        }
        if (reader.hasError())
            state.SkipWithError("Qt reader failed");
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_Qt_RoundTripUtf8)->Unit(benchmark::kMillisecond);

// One element with n attributes, as a settings file from someone else may hold.
const AdvXMLParser::Document& wideElementDocument(int n)
{
    static std::map<int, std::unique_ptr<AdvXMLParser::Document>> documents;
    std::unique_ptr<AdvXMLParser::Document>& document = documents[n];
    if (!document) {
        std::wstring text = L"<Harmexa><LinLog";
        for (int i = 0; i < n; ++i)
            text += L" a" + std::to_wstring(i) + L"=\"" + std::to_wstring(i) + L"\"";
        text += L"/></Harmexa>";
        AdvXMLParser::Parser parser;
        document = parser.parse(text);
    }
    return *document;
}

// Copying the element (as a profile copies its document): grows with n as parsing does, not with
// its square; the parse of the same element is the reference.
void BM_Ours_CopyWideElement(benchmark::State& state)
{
    const AdvXMLParser::Element* element =
        wideElementDocument(static_cast<int>(state.range(0))).getRootElement()->findChildElement(L"LinLog");
    for (auto _ : state) {
        auto copy = element->clone(nullptr);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Ours_CopyWideElement)->RangeMultiplier(10)->Range(300, 300000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Ours_ParseWideElement(benchmark::State& state)
{
    const std::wstring text = AdvXMLParser::writeToString(wideElementDocument(static_cast<int>(state.range(0))));
    AdvXMLParser::Parser parser;
    for (auto _ : state) {
        auto document = parser.parse(text);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Ours_ParseWideElement)->RangeMultiplier(10)->Range(300, 300000)->Unit(benchmark::kMillisecond)->Complexity();
} // namespace
