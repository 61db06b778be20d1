#pragma once
// The ids the battle screen's 2D level looks up or makes, kept here so the content check can walk
// them: a level object, group, node, model or text that the pack lacks fails the build's tests.

#include <array>
#include <cstdint>

namespace kren::resource::scene::battle2d {

// Objects held by the level's cluster nodes (once their groups are open).
inline constexpr std::array objects = {
    961815610u,
    1182535362u,
    1033221378u,
    282757685u,
    85938442u,
    1155610531u,
    1963535678u,
    1400776330u,
    335017662u,
    1376254340u,
    1601868709u,
    225456331u,
    2146349461u,
    1022284376u,
    1915872793u,
    982434829u,
    2087924172u,
    1654354208u,
    362561974u,
    211095564u,
    2073174170u,
    1710667065u,
    317818287u,
    200856597u,
    2097144963u,
    1816197394u,
    457689476u,
    2072002657u,
    210202871u,
    361636173u,
    1653150171u,
    2095940728u,
    1221947006u,
    1188743539u,
    1516290448u,
    1607702729u,
    1658627829u,
    685025375u,
    2134205783u,
    2040600569u,
    855491676u,
    2087033988u,
    2008729600u,
    124358254u,
    687512691u,
    356804190u,
    1422642569u,
    2070855126u,
    // The result panels: title, win header, yaku list, minimise button, camera frames, shop and
    // game-record buttons, follow counter, level banner and the level panel's skip area.
    206111098u,
    59538644u,
    253610129u,
    1019657199u,
    92936761u,
    478366595u,
    1803844373u,
    1977675446u,
    383603518u,
    493612438u,
    1064350213u,
    1638967759u,
    1362990373u,
};
// Groups the level opens.
inline constexpr std::array groups = {
    936520846u,
    934562114u,
    192037043u,
    1769286588u,
    34792199u,
    712579679u,
    997474632u,
    1991973152u,
    // The win panel, the draw and final standings panel, the part of each that minimises, and the
    // level panel.
    59538644u,
    1108590160u,
    1570209197u,
    1540084136u,
};
// Plain nodes: seats, layout paths and anchors, declaration anchors, button rows, countdown places and
// the places of the objects the level makes.
inline constexpr std::array nodes = {
    512814485u,
    127515695u,
    1889438905u,
    1861884186u,
    743587402u,
    1400509618u,
    1837482532u,
    1087044883u,
    1463993472u,
    131271716u,
    517627294u,
    1776119048u,
    1406091328u,
    1254494714u,
    1036067180u,
    598062287u,
    361167894u,
    894784869u,
    1291011361u,
    168249443u,
    1108590160u,
    59538644u,
    700490143u,
    1019657199u,
    395283214u,
    646024658u,
    1065933928u,
    1217391870u,
    1458272605u,
    397855787u,
    1111004773u,
    1529989087u,
    741799753u,
    844260074u,
    1163219580u,
    54718263u,
    441171597u,
    1833733659u,
    1932008376u,
    70200110u,
    1382964917u,
    426698387u,
    468775457u,
    1790346896u,
    870354525u,
    1799934613u,
    622604930u,
    1656506450u,
    1608278498u,
    // Where a final row's follow button and the next-game button go.
    961362739u,
    871417104u,
};
// Models the level's cluster manager makes: waiting-room elements, answer buttons, the countdown
// figure, the declaration pop-ups and the camera panel's marks and buttons.
inline constexpr std::array models = {
    1790346896u,
    870354525u,
    1799934613u,
    1995540083u,
    1878579145u,
    2085182767u,
    1698696341u,
    1210446088u,
    1361879218u,
    588661710u,
    975114868u,
    1288708405u,
    1440313487u,
    1695971341u,
    2082417079u,
    1382964917u,
    1313796660u,
    1234378656u,
    1305093722u,
    2068538596u,
    808618063u,
    901550376u,
    1005722937u,
    1915087692u,
    1933436660u,
    544650734u,
    // The result panels' yaku row, own and other players' rows, follow and next-game buttons.
    706870689u,
    276145757u,
    77249590u,
    360433722u,
    871417104u,
};
// Objects and models whose first text mesh the screen fills.
inline constexpr std::array withText = {
    206111098u,
    59538644u,
    383603518u,
    493612438u,
    360433722u,
};
// Text meshes by object: the object, then the mesh keys it must hold.
struct TextMeshes {
    std::uint32_t object;
    std::array<std::uint32_t, 8> meshes;
};
inline constexpr std::array textMeshes = {
    // The score plate: the name label per account kind, the points and the three differences.
    TextMeshes { 1182535362u, { 724200304u, 1269866058u, 1939123072u, 188302287u } },
    TextMeshes { 282757685u, { 1753662097u, 224873643u, 910908872u, 1736476354u } },
    TextMeshes { 1221947006u, { 449907926u, 560441897u } },
    TextMeshes { 1188743539u, { 449907926u, 560441897u } },
    TextMeshes { 1516290448u, { 449907926u, 560441897u } },
    TextMeshes { 1607702729u, { 449907926u, 560441897u } },
    TextMeshes { 1658627829u, { 449907926u, 560441897u } },
    TextMeshes { 685025375u, { 449907926u, 560441897u } },
    TextMeshes { 2087033988u, { 2087033988u, 74312468u } },
    TextMeshes { 1422642569u, { 1041255553u, 449696745u, 966122170u, 102082880u, 724200304u } },
    TextMeshes { 2070855126u, { 1117125681u } },
    TextMeshes { 870354525u, { 1041255553u, 1858419339u } },
    // The result panels: minimise button, yaku row (name, han), a player row (rank, name, the three
    // points and the three final points elements), follow counter, next-game button, level banner.
    TextMeshes { 1019657199u, { 449907926u, 560441897u } },
    TextMeshes { 706870689u, { 1080022534u, 123659972u } },
    TextMeshes { 276145757u,
        { 961815610u, 1182535362u, 1120632473u, 2073585539u, 2045210618u, 1147079735u, 1248886046u,
            2138250580u } },
    TextMeshes { 77249590u,
        { 961815610u, 1182535362u, 1120632473u, 2073585539u, 2045210618u, 1147079735u, 1248886046u,
            2138250580u } },
    TextMeshes { 1064350213u, { 1041255553u, 1020148318u, 1167926979u } },
    TextMeshes { 871417104u, { 1041255553u, 384560020u, 1992618373u } },
    TextMeshes { 1638967759u, { 78874851u, 1648544424u } },
};
// Further meshes the screen shows and hides, by object or model: a row's hand-result and final
// looks, level icon and user marks; the next-game button's looks and stone mark; the banner's looks
// and level icon.
struct Meshes {
    std::uint32_t object;
    std::array<std::uint32_t, 6> meshes;
};
inline constexpr std::array meshes = {
    Meshes { 276145757u, { 482997883u, 122303138u, 203289796u, 961362739u, 1122003063u, 77058850u } },
    Meshes { 77249590u, { 482997883u, 122303138u, 203289796u, 961362739u, 1122003063u, 77058850u } },
    Meshes { 871417104u, { 486838858u, 1983468520u, 352165419u } },
    Meshes { 1638967759u, { 1938705249u, 1771721814u, 203289796u } },
};
// Nodes and objects looked up inside one group, where the same id also stands elsewhere in the level.
struct InGroup {
    std::uint32_t group;
    std::array<std::uint32_t, 10> nodes;
    std::array<std::uint32_t, 10> objects;
};
inline constexpr std::array inGroups = {
    // The win panel: the minimising part, the minimise button's layout node, the four row places;
    // title, header, yaku list, minimise button and the three camera frames.
    InGroup { 59538644u, { 1570209197u, 700490143u, 512814485u, 127515695u, 1889438905u, 1861884186u },
        { 206111098u, 59538644u, 253610129u, 1019657199u, 92936761u, 478366595u, 1803844373u } },
    // The draw and final standings panel: the same, each row place with its follow button's node,
    // the next-game button's node; the four camera frames, shop, game record and follow counter.
    InGroup { 1108590160u,
        { 1570209197u, 700490143u, 512814485u, 127515695u, 1889438905u, 1861884186u, 961362739u, 871417104u },
        { 206111098u, 1019657199u, 92936761u, 478366595u, 1803844373u, 1977675446u, 383603518u, 493612438u,
            1064350213u } },
    // The level panel: progress and banner.
    InGroup { 1540084136u, {}, { 1033221378u, 1638967759u } },
};
// The level panel's progress: its labels and values, its three change lines and the level icon.
inline constexpr std::uint32_t levelGroup = 1540084136u;
inline constexpr std::uint32_t levelProgress = 1033221378u;
inline constexpr std::array levelProgressMeshes = {
    2091726301u,
    203289796u,
    1203696272u,
    1454070614u,
    1497365122u,
    913825205u,
    1982939338u,
    867953987u,
    77237482u,
};
// Further clips, by object or model.
struct Clips {
    std::uint32_t object;
    std::array<std::uint32_t, 4> clips;
};
inline constexpr std::array clips = {
    Clips { 1221947006u, { 115629319u, 1488625368u, 114421167u, 1133244084u } },
    Clips { 1188743539u, { 115629319u, 1488625368u, 114421167u, 1133244084u } },
    Clips { 225456331u, { 2036986750u, 1348364264u, 442991425u } },
    Clips { 2146349461u, { 2036986750u, 1348364264u, 442991425u } },
    Clips { 1022284376u, { 2036986750u, 1348364264u } },
    Clips { 356804190u, { 956329258u, 1133244084u } },
    Clips { 1799934613u, { 1291004439u, 77652223u, 1758167110u } },
    Clips { 1382964917u, { 1983108037u } },
    Clips { 1995540083u, { 115629319u, 1488625368u } },
    // The result panels: minimise and restore, highlight of the camera frames and rows, presses of
    // the rows, buttons and follow buttons, the level banner's rising and falling entries.
    Clips { 1019657199u, { 1488625368u, 115629319u } },
    Clips { 92936761u, { 2053407212u, 981010330u } },
    Clips { 478366595u, { 2053407212u, 981010330u } },
    Clips { 1803844373u, { 2053407212u, 981010330u } },
    Clips { 1977675446u, { 2053407212u, 981010330u } },
    Clips { 276145757u, { 2053407212u, 981010330u, 1197827744u } },
    Clips { 77249590u, { 2053407212u, 981010330u, 1197827744u } },
    Clips { 360433722u, { 1197827744u } },
    Clips { 383603518u, { 445355395u } },
    Clips { 493612438u, { 445355395u } },
    Clips { 871417104u, { 445355395u } },
    Clips { 1638967759u, { 1936115938u, 594528710u } },
};
// Texts of the text table the level shows: toggle labels, the camera label, the panel title,
// the waiting-room and confirmation texts, the ten tips and the wall counter.
inline constexpr std::array texts = {
    111789504u,
    100203815u,
    442871187u,
    1376254340u,
    335017662u,
    766556460u,
    1390282253u,
    1417415462u,
    1649513865u,
    1219384535u,
    1788316103u,
    1583227994u,
    948203325u,
    244637969u,
    1605055609u,
    899956302u,
    1352026389u,
    199739949u,
    2095119035u,
    1709812481u,
    317627287u,
    210374196u,
    2072854178u,
    1652846360u,
    360931214u,
    87835167u,
    1916498569u,
    1711076306u,
    // The result panels: titles, minimise and restore labels, header and han texts, the game-record
    // and follow labels, the follow counter, the next-game button and the level panel.
    1134244490u,
    176133064u,
    300173456u,
    1488142988u,
    1109778350u,
    1650613126u,
    625858359u,
    1380640673u,
    1278112258u,
    2031321127u,
    493612438u,
    98142865u,
    917948094u,
    2038836351u,
    953511964u,
    1475753590u,
    419678911u,
    727230355u,
    1278775464u,
    131509622u,
    777363743u,
    907268857u,
};

} // namespace kren::resource::scene::battle2d
