/*
 * Checks the functions behind an export with tables of cases: making a proposed name usable,
 * replacing characters in it, finding problems in the content, and giving a chosen path the suffix
 * of its format. Each parameterised suite joins a case struct, one test body and a table, so a new
 * case is usually just a new row. A null pointer in a row selects the branch: no offered name
 * means a refusal is expected, and no problem means the content passes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/export_file.hpp"
#include "host/file_io.hpp"

namespace host {
namespace {

struct NameCase {
  const char* proposed;
  const char* offered;   // file_name, or nullptr when failing
  const char* message;   // failure message
  // Checked only when set, so rows about the shape of a name can leave it out.
  const char* label = nullptr;
};

class ExportNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportNames, NormalisesOrRefuses) {
  const NameCase& c = GetParam();
  auto result = normalize_export_file_name(c.proposed);
  if (c.offered) {
    // The streamed std::get runs only when the assertion fails, which is when the variant holds
    // the string; on success it would throw.
    ASSERT_TRUE(std::holds_alternative<ExportFileOffer>(result)) << c.proposed << " -> " << std::get<std::string>(result);
    const auto& offer = std::get<ExportFileOffer>(result);
    EXPECT_EQ(offer.file_name, c.offered);
    if (c.label) {
      EXPECT_EQ(offer.filter_label, c.label);
    }
    // The suffix in the name and the extension field must agree: in report.xlsx the last dot is at
    // 6, so substr(7) gives xlsx.
    EXPECT_EQ(offer.file_name.substr(offer.file_name.rfind('.') + 1), offer.extension);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.proposed;
    EXPECT_EQ(std::get<std::string>(result), c.message) << c.proposed;
  }
}

// Only the last path component counts, with both slashes as separators: x/y.csv/./ gives y.csv,
// and a bare drive or share gives no name. Outer white space goes first and outer dots second,
// without another round, so the blank in ". a.csv" stays. It is also why .csv lacks a suffix:
// without its dot it is just csv. The last suffix decides the format, so data.csv.txt is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportNames,
    ::testing::Values(
        NameCase{"订单列表-2026-12-15.csv", "订单列表-2026-12-15.csv", nullptr, "CSV 文件"},
        NameCase{"客户.CSV", "客户.csv", nullptr, "CSV 文件"},
        NameCase{"report.Xlsx", "report.xlsx", nullptr, "Excel 工作簿"},
        NameCase{"voucher.pdf", "voucher.pdf", nullptr, "PDF 文件"},
        NameCase{"商品销售凭证-GO1.HTML", "商品销售凭证-GO1.html", nullptr, "网页文件"},
        NameCase{"批量变更凭证-b1.json", "批量变更凭证-b1.json", nullptr, "JSON 文件"},
        NameCase{"page.htm", nullptr, "仅支持导出 CSV、Excel 或 PDF 文件"},
        NameCase{"a/b\\c.csv", "c.csv", nullptr},
        NameCase{"D:orders.csv", "orders.csv", nullptr},
        NameCase{"C:\\Users\\x\\orders.csv", "orders.csv", nullptr},
        NameCase{"\\\\server\\share\\orders.csv", "orders.csv", nullptr},
        NameCase{"x/y.csv/./", "y.csv", nullptr},
        NameCase{"x/ab:c?d.csv", "ab_c_d.csv", nullptr},
        NameCase{"a:b?c.csv", "b_c.csv", nullptr},  // "a:" is a drive
        NameCase{"\"*<>|.csv", "_____.csv", nullptr},
        NameCase{"tab\there.csv", "tab\there.csv", nullptr},  // control characters stay
        NameCase{" \u3000.名单.csv. \t", "名单.csv", nullptr},
        NameCase{"a..csv", "a..csv", nullptr},
        NameCase{". a.csv", " a.csv", nullptr},  // white space exposed by the dots stays
        NameCase{"", nullptr, "导出文件名无效"},
        NameCase{"a/..", nullptr, "导出文件名无效"},
        NameCase{"C:", nullptr, "导出文件名无效"},
        NameCase{"\\\\server\\share", nullptr, "导出文件名无效"},
        NameCase{"bad\xFF.csv", nullptr, "导出文件名无效"},
        NameCase{"...", nullptr, "导出文件名不能为空"},
        NameCase{" . ", nullptr, "导出文件名不能为空"},
        NameCase{"report", nullptr, "导出文件缺少格式后缀"},
        NameCase{".csv", nullptr, "导出文件缺少格式后缀"},
        NameCase{"data.tsv", nullptr, "仅支持导出 CSV、Excel 或 PDF 文件"},
        NameCase{"data.csv.txt", nullptr, "仅支持导出 CSV、Excel 或 PDF 文件"}));

TEST(SanitizeFileName, ReplacesExactlyTheNineCharacters) {
  // Nine characters in, nine underscores out: neighbouring replacements are not merged. The next
  // line shows that other punctuation, a tab and Chinese text pass unchanged.
  EXPECT_EQ(sanitize_file_name("\"*/:<>?\\|"), "_________");
  EXPECT_EQ(sanitize_file_name("a b\t#%&'.中"), "a b\t#%&'.中");
}

struct ContentCase {
  const char* extension;
  std::string content;
  const char* problem;  // nullptr: written as given
};

class ExportContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ExportContent, ChecksPagesAndRecords) {
  const auto& c = GetParam();
  // Converting to unsigned bytes turns a char such as \xFF into 255, whether or not char is
  // signed.
  const std::vector<std::uint8_t> bytes(c.content.begin(), c.content.end());
  const auto problem = export_content_problem(c.extension, bytes);
  if (c.problem) {
    ASSERT_TRUE(problem.has_value()) << c.content;
    EXPECT_EQ(*problem, c.problem);
  } else {
    // The optional is dereferenced only on failure, when it does hold a value.
    EXPECT_FALSE(problem.has_value()) << *problem;
  }
}

// Tag and attribute names match in any case, and a slash or a closing quote starts a new attribute
// as a blank does, as in svg/onload and "x"OnError. The tab inside the javascript scheme must not
// hide it. A byte order mark and white space may precede the first tag. For JSON, invalid UTF-8 is
// reported as bad text and not as bad JSON, while the pdf row shows that binary content needs no
// valid text.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportContent,
    ::testing::Values(
        ContentCase{"html", "<!doctype html><html lang=\"zh-CN\"><body><h1>商品销售凭证</h1></body></html>", nullptr},
        ContentCase{"html", "\xEF\xBB\xBF \n<HTML><body>&lt;script&gt;</body></HTML>", nullptr},
        ContentCase{"html", "<!doctype html><body><SCRIPT>alert(1)</SCRIPT></body>", "导出的网页不能包含脚本"},
        // script without a script element: handlers, addresses and frames run as well
        ContentCase{"html", "<!doctype html><body><img src=x onerror=alert(1)></body>", "导出的网页不能包含脚本"},
        ContentCase{"html", "<!doctype html><body><svg/onload = \"alert(1)\"></svg></body>", "导出的网页不能包含脚本"},
        ContentCase{"html", "<!doctype html><body><img src=\"x\"OnError=alert(1)></body>", "导出的网页不能包含脚本"},
        ContentCase{"html", "<!doctype html><body><a href=\"java\tscript:alert(1)\">凭证</a></body>", "导出的网页不能包含脚本"},
        ContentCase{"html", "<!doctype html><body><iframe srcdoc=\"x\"></iframe></body>", "导出的网页不能包含脚本"},
        ContentCase{"html", "<!doctype html><body><object data=\"x.swf\"></object></body>", "导出的网页不能包含脚本"},
        // text about handlers, and attributes that only start like one, are no script
        ContentCase{"html", "<!doctype html><body><p data-note=\"onerror=1\" class=\"online\">商品 onerror=1 &lt;iframe&gt; javascript:教程</p></body>", nullptr},
        ContentCase{"html", "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\"></head><body><table><tr><td>旅行收纳包</td></tr></table></body></html>", nullptr},
        ContentCase{"html", "PK\x03\x04 not a page", "导出文件内容不是网页"},
        ContentCase{"html", "<!doctype html>\xFF", "导出文件内容不是有效的文本"},
        ContentCase{"json", "{\n  \"batch_id\": \"b1\",\n  \"items\": [1, 2]\n}", nullptr},
        ContentCase{"json", "{\"batch_id\": ", "导出文件内容不是有效的 JSON"},
        ContentCase{"json", "\"\xC3\x28\"", "导出文件内容不是有效的文本"},
        // the other kinds are binary or checked by their makers
        ContentCase{"pdf", "\xFF\xFE", nullptr}, ContentCase{"csv", "a,b\n", nullptr}));

struct ExtensionCase {
  const char* chosen;
  const char* extension;
  const char* written;
};

class ExtensionCorrection : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionCorrection, MatchesTheFormat) {
  const auto& c = GetParam();
  // Paths from and to UTF-8 explicitly: a plain char string is read in the
  // ANSI code page on Windows.
  EXPECT_EQ(file_io::path_to_utf8(correct_export_extension(file_io::path_from_utf8(c.chosen), c.extension)),
            c.written);
}

// Only the last suffix is replaced, so a.tar.gz becomes a.tar.xlsx. A trailing dot counts as an
// empty suffix and does not lead to two dots. A leading dot belongs to the name, so .hidden gets
// .csv added, and the dot in the folder d.x plays no part. A suffix that differs only in case is
// kept as chosen.
INSTANTIATE_TEST_SUITE_P(Table, ExtensionCorrection,
                         ::testing::Values(ExtensionCase{"/d/a.csv", "csv", "/d/a.csv"},
                                           ExtensionCase{"/d/a.Csv", "csv", "/d/a.Csv"},
                                           ExtensionCase{"/d/a.txt", "csv", "/d/a.csv"},
                                           ExtensionCase{"/d/a", "csv", "/d/a.csv"},
                                           ExtensionCase{"/d/a.tar.gz", "xlsx", "/d/a.tar.xlsx"},
                                           ExtensionCase{"/d/a.", "pdf", "/d/a.pdf"},
                                           ExtensionCase{"/d.x/.hidden", "csv", "/d.x/.hidden.csv"},
                                           ExtensionCase{"/d/报表.XLSX", "xlsx", "/d/报表.XLSX"}));

}  // namespace
}  // namespace host
