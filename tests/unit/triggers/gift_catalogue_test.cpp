/*
 * Checks the path from gift image files to pictures of a wanted size. File names are split into
 * name, coin and id, folders of them are loaded into a catalogue sorted by price, and a cache asks
 * that catalogue for a path, decodes the file and scales it. Lookup by gift name uses a folded
 * form of the name, while image lookup takes a file name. Tests that make temporary folders remove
 * them in their last lines.
 */
#include "triggers/gift_catalogue.h"

#include <gtest/gtest.h>

#include "core/utf8_path.h"
#include "trigger_fixtures.h"
#include "triggers/gift_images.h"

namespace krv {
namespace {

using testing::make_temp_folder;
using testing::touch;

TEST(NormalizeGiftName, FoldsCaseMarksAndPunctuation) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Blow a kiss", "blowakiss"},
        {"blow_a_kiss", "blowakiss"},
        {"BLOW-A-KISS!", "blowakiss"},
        {"Café Crème", "cafecreme"},
        {"İstanbul", "istanbul"},
        {"Parlıyorsun", "parlıyorsun"},  // the dotless i stays
        {"Ｒｏｓｅ ２", "rose2"},        // compatibility forms
        {"Level-up Sparks", "levelupsparks"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(normalize_gift_name(in), want) << in;
}

// Plain ASCII names take a shortcut; a trailing combining mark (which the fold drops) sends
// the same name the general way, and both must agree for every ASCII character.
TEST(NormalizeGiftName, PlainAsciiFoldsAsTheGeneralWayDoes) {
    std::vector<std::string> names = {"Rose", " Rose_2 ", "TikTok\tUniverse", "a-b.c,d!e?f", "\x1F Lion \x7F", "__"};
    // The character sits between two letters, so one that folds away leaves gz and is not merely
    // trimmed from an end.
    for (int c = 1; c < 0x80; ++c) names.push_back("G" + std::string(1, static_cast<char>(c)) + "z");
    for (const std::string& name : names) {
        EXPECT_EQ(normalize_gift_name(name), normalize_gift_name(name + "\xCC\x81")) << name;
    }
}

// Coin and id are the last parts, so a name may hold hyphens: Level-up_Sparks-99-c6c5b0ef gives id
// c6c5b0ef, coin 99 and the name Level-up Sparks. The key joins name, coin, id and the unchanged
// file name with bars, and an absent part leaves its place empty.
TEST(ParseGiftFileName, SplitsNameCoinAndId) {
    struct Case {
        const char* file;
        const char* name;
        const char* coin;
        const char* id;
        const char* key;
        const char* display;
    };
    const Case cases[] = {
        {"Rose-1-eba3a9bb.png", "Rose", "1", "eba3a9bb", "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png", "Rose (1)"},
        {"good_afternoon-399.png", "good afternoon", "399", "", "good afternoon|399||good_afternoon-399.png",
         "good afternoon (399)"},
        {"Level-up_Sparks-99-c6c5b0ef.png", "Level-up Sparks", "99", "c6c5b0ef",
         "Level-up Sparks|99|c6c5b0ef|Level-up_Sparks-99-c6c5b0ef.png", "Level-up Sparks (99)"},
        {"2026-1-8c99c557.png", "2026", "1", "8c99c557", "2026|1|8c99c557|2026-1-8c99c557.png", "2026 (1)"},
        {"Plain_Gift.PNG", "Plain Gift", "", "", "Plain Gift|||Plain_Gift.PNG", "Plain Gift"},
    };
    for (const auto& c : cases) {
        auto e = parse_gift_file_name(c.file);
        ASSERT_TRUE(e) << c.file;
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->coin, c.coin);
        EXPECT_EQ(e->id, c.id);
        EXPECT_EQ(e->key, c.key);
        EXPECT_EQ(e->display, c.display);
        EXPECT_EQ(e->img, c.file);
        EXPECT_EQ(e->norm_name, e->norm_file);
    }
    EXPECT_FALSE(parse_gift_file_name("Rose-1-eba3a9bb.jpg"));
    EXPECT_FALSE(parse_gift_file_name("png"));
}

TEST(LoadGiftEntries, SortsByPriceThenNameAcrossFolders) {
    auto a = make_temp_folder("gifts-a");
    auto b = make_temp_folder("gifts-b");
    // Prices must compare as numbers, since text order would put 1000 before 5. Names must compare
    // without regard to case, since byte order would put Zebra before apple. The jpg is left out.
    for (const char* f : {"Zebra-5-11111111.png", "apple-5-22222222.png", "NoPrice.png", "Odd-x1-33333333.png",
                          "Big-1000-44444444.PNG", "photo-1-55555555.jpg", "Rose-1-eba3a9bb.png"}) {
        touch(a / f);
    }
    touch(b / "Rose-1-eba3a9bb.png");
    // A folder that does not exist adds nothing and does not stop the load: six png files from a
    // and one from b make seven entries.
    auto entries = load_gift_entries({a, a / "missing", b});
    std::vector<std::string> displays;
    for (const auto& e : entries) displays.push_back(e.display);
    // Unpriced ("NoPrice", "x1") last, ordered by name; the two roses keep discovery order.
    EXPECT_EQ(displays, (std::vector<std::string>{"Rose (1)", "Rose (1)", "apple (5)", "Zebra (5)", "Big (1000)",
                                                  "NoPrice", "Odd (x1)"}));
    // The key holds no folder, so the same file name in two folders gives one key. Hence seven
    // entries but six keys below.
    EXPECT_EQ(entries[0].key, entries[1].key);

    GiftCatalogue catalogue({a, b});
    EXPECT_EQ(catalogue.gift_entries().size(), 7u);
    EXPECT_EQ(catalogue.gift_entries_by_key().size(), 6u);
    EXPECT_EQ(catalogue.resolve_gift_image_path("Rose-1-eba3a9bb.png"), a / "Rose-1-eba3a9bb.png");
    EXPECT_EQ(catalogue.entries_for_name("ROSE!").size(), 2u);
    EXPECT_FALSE(catalogue.resolve_gift_image_path("missing.png"));
    // Names come from shared profiles: nothing outside the gift folders is reachable.
    touch(a.parent_path() / "outside.png");
    // outside.png does exist one level above a, so an empty result means the name was refused, not
    // that the file was absent.
    EXPECT_FALSE(catalogue.resolve_gift_image_path("../outside.png"));
    EXPECT_FALSE(catalogue.resolve_gift_image_path(""));
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
    std::filesystem::remove(a.parent_path() / "outside.png");
}

// Pins the contents of resources/gift_images, so adding or removing an image there needs new
// numbers here. Digits sort before letters, which puts 2026 first at price 1.
TEST(LoadGiftEntries, ShippedCatalogue) {
    GiftCatalogue catalogue({std::filesystem::path(KRV_SOURCE_DIR) / "resources" / "gift_images"});
    const auto& entries = catalogue.gift_entries();
    ASSERT_EQ(entries.size(), 155u);
    EXPECT_EQ(entries[0].display, "2026 (1)");
    EXPECT_EQ(entries[1].display, "Blow a kiss (1)");
    EXPECT_EQ(entries[2].display, "Blue Heart (1)");
    EXPECT_EQ(entries.back().display, "Lion (29999)");
    const auto& index = catalogue.gift_entries_by_norm();
    for (const char* shared : {"bouquet", "fireworks", "handheart", "heartme", "happynewyear"}) {
        ASSERT_TRUE(index.count(shared)) << shared;
        EXPECT_EQ(index.at(shared).size(), 2u) << shared;
    }
    EXPECT_EQ(catalogue.entries_for_name("Bouquet").size(), 2u);
    EXPECT_TRUE(catalogue.entries_for_name("Parlıyorsun").empty());
    int hand_hearts = 0;
    for (const auto& e : entries) hand_hearts += e.display == "Hand Heart (100)";
    EXPECT_EQ(hand_hearts, 2);
    auto afternoon = catalogue.entries_for_name("good afternoon");
    ASSERT_EQ(afternoon.size(), 1u);
    EXPECT_EQ(afternoon[0].key, "good afternoon|399||good_afternoon-399.png");
}

// The decoder passed in counts its runs: 1 for Rose at 28, still 1 for the repeat, 2 for Rose at
// 20, because the size is part of what is cached. Empty and unknown names have no file to decode,
// and two tries at the broken file make 4.
TEST(GiftImageCache, DecodesOncePerFileAndSizeAndRetriesFailures) {
    const auto shipped = std::filesystem::path(KRV_SOURCE_DIR) / "resources" / "gift_images";
    auto broken_dir = make_temp_folder("gift-img");
    touch(broken_dir / "Broken-1-00000000.png", "not a png");
    GiftCatalogue catalogue({shipped, broken_dir});
    int decodes = 0;
    GiftImageCache cache(catalogue, [&](const std::filesystem::path& p) {
        ++decodes;
        return decode_png_rgba(p);
    });
    auto a = cache.get_gift_image("Rose-1-eba3a9bb.png", 28, 28);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 28);
    EXPECT_EQ(a->height, 28);
    EXPECT_TRUE(a->valid());
    EXPECT_EQ(cache.get_gift_image("Rose-1-eba3a9bb.png", 28, 28), a);
    EXPECT_EQ(decodes, 1);
    auto small = cache.get_gift_image("Rose-1-eba3a9bb.png", 20, 20);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 20);
    EXPECT_EQ(decodes, 2);

    EXPECT_FALSE(cache.get_gift_image("", 28, 28));
    EXPECT_FALSE(cache.get_gift_image("Nowhere-1-00000000.png", 28, 28));
    EXPECT_FALSE(cache.get_gift_image("Broken-1-00000000.png", 28, 28));
    EXPECT_FALSE(cache.get_gift_image("Broken-1-00000000.png", 28, 28));
    EXPECT_EQ(decodes, 4);  // a failure is not cached
    std::filesystem::remove_all(broken_dir);
}

TEST(GiftImageCache, TurkishGiftNameInATurkishFolder) {
    const auto shipped = std::filesystem::path(KRV_SOURCE_DIR) / "resources" / "gift_images";
    const auto root = make_temp_folder("gift-tr");
    const auto dir = root / path_from_utf8("Çağrı") / "gift_images";
    std::filesystem::create_directories(dir);
    // A real image is copied so that the decode below has to open a path with non-ASCII letters in
    // both folder and name. On Windows a path built from a plain char string is read in the system
    // code page, hence path_from_utf8.
    std::filesystem::copy_file(shipped / "Rose-1-eba3a9bb.png", dir / path_from_utf8("Gül-1-eba3a9bb.png"));
    GiftCatalogue catalogue({dir});
    ASSERT_EQ(catalogue.gift_entries().size(), 1u);
    EXPECT_EQ(catalogue.gift_entries()[0].key, "Gül|1|eba3a9bb|Gül-1-eba3a9bb.png");
    EXPECT_EQ(catalogue.resolve_gift_image_path("Gül-1-eba3a9bb.png"), dir / path_from_utf8("Gül-1-eba3a9bb.png"));
    GiftImageCache cache(catalogue);
    const auto image = cache.get_gift_image("Gül-1-eba3a9bb.png", 28, 28);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->valid());
    std::filesystem::remove_all(root);
}

RgbaImage solid(int w, int h, std::array<std::uint8_t, 4> px) {
    RgbaImage img{w, h, {}};
    for (int i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), px.begin(), px.end());
    return img;
}

TEST(LanczosResize, KeepsFlatColourAndDoesNotBleedTransparentPixels) {
    auto flat = lanczos_resize(solid(96, 96, {200, 40, 10, 255}), 20, 20);
    ASSERT_TRUE(flat.valid());
    for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
        ASSERT_EQ(flat.pixels[i], 200);
        ASSERT_EQ(flat.pixels[i + 1], 40);
        ASSERT_EQ(flat.pixels[i + 3], 255);
    }
    // Left half opaque red, right half fully transparent green: no green may appear.
    RgbaImage half = solid(8, 8, {0, 255, 0, 0});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            auto* p = &half.pixels[(y * 8 + x) * 4];
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
        }
    // The middle of the three columns straddles the edge between red and green. Averaging colours
    // without weighting them by alpha would give it a green value near 127, far above the limit of
    // 2.
    auto out = lanczos_resize(half, 3, 2);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        // Colour is not checked where alpha is 8 or less, as it hardly shows there.
        if (out.pixels[i + 3] > 8) {
            EXPECT_LE(out.pixels[i + 1], 2) << "green bled into pixel " << i / 4;
        }
    }
    EXPECT_GT(out.pixels[3], 200);         // left column stays opaque
    EXPECT_LT(out.pixels[2 * 4 + 3], 60);  // right column stays mostly transparent
    // Upscaling and non-square targets give exactly the requested size.
    auto up = lanczos_resize(solid(2, 3, {1, 2, 3, 4}), 7, 5);
    EXPECT_EQ(up.width, 7);
    EXPECT_EQ(up.height, 5);
    EXPECT_FALSE(lanczos_resize(RgbaImage{}, 4, 4).valid());
}

}  // namespace
}  // namespace krv
