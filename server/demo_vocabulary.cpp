/*
 * Holds the fixed word lists for the demo data, each built on the first call and then returned by
 * reference. The position of a word matters as much as its text, since DemoRandom::pick() turns a
 * random number into an index. Adding, removing or moving a word therefore changes what a given
 * seed draws from that list. A list passed to pick() must not be empty, because the remainder
 * would then be taken by zero.
 */
#include "demo_vocabulary.h"

namespace DemoVocabulary {

const std::vector<CategoryGroup> &categoryGroups()
{
    // A local static is initialised once even when threads arrive together. The names are plain
    // char literals that QString decodes as UTF-8, so the file has to stay in that encoding.
    static const std::vector<CategoryGroup> groups = {
        {"XiuRen",
         {"星影社", "月光馆", "云裳集", "花漾社", "雪颜阁", "晴空写真", "梦露馆", "青柠社",
          "紫藤苑", "风铃集", "露珠馆", "霞光社", "琉璃阁", "锦瑟集", "若水社", "清欢馆",
          "蜜语坊", "糖果志", "樱桃社", "夏沫馆"}},
        {"SiZhu",
         {"丝语集", "足尖物语", "丝韵坊", "美腿志", "长靴馆", "丝袜日记", "玉足阁", "纤纤社",
          "丝光集", "步步生莲", "黑丝档案", "肉色年华"}},
        {"FamousStation",
         {"Aurora Studio", "MODO视界", "Lumi映像", "Velvet画报", "Iris Lens", "Muse镜头",
          "北辰影像", "南风画廊", "Pixel Garden", "Silk Road摄影", "Moonlit", "Amber画刊",
          "光年杂志", "Echo Studio", "Blossom画报", "Cielo", "Mirage视觉", "Luna Press",
          "朝露画刊", "Solstice", "Halo影社", "Opal画报", "Nova映画", "Violet Room"}},
        {"JapanKorea",
         {"东京物语", "首尔日记", "京都花见", "釜山海风", "大阪夜色", "北海道之雪",
          "Tokyo Lens", "Seoul Muse", "横滨港湾", "济州岛旅拍", "奈良小鹿", "冲绳蓝",
          "明洞街角", "涩谷少女"}},
        {"Europe",
         {"Nordic Light", "Paris Atelier", "Vogue Studio", "Milano Moda", "Berlin Frames",
          "Prague Dream", "London Mist", "Vienna Waltz", "Roma Sole", "Lisboa Blue"}},
        {"WeiMiQuan",
         {"微密·小鹿", "微密·甜心", "微密·晚风", "微密·初夏", "微密·月半", "微密·拾光",
          "微密·橘子", "微密·奶糖"}},
        {"ShiPai",
         {"私房絮语", "卧室时光", "午后私拍", "独家珍藏", "闺蜜私房", "镜中私语", "暖阳私拍"}},
        {"JiePai",
         {"上海街拍", "成都街拍", "杭州街拍", "广州街拍", "北京街拍", "重庆街拍"}},
        {"Influencer",
         {"小鹿酱", "奶茶妹妹", "桃子小姐", "可乐少女", "白兔兔", "芝士甜心", "柚子猫",
          "软糖酱", "草莓味", "喵小吉", "阿狸酱", "橙子汽水", "糯米团", "棉花糖", "Coco酱",
          "Mimi小姐"}},
        {"Limit", {"典藏馆", "限定珍藏"}},
    };
    return groups;
}

const QStringList &studioKeys()
{
    // "XiuRen" is also a key in categoryGroups(), but the two lists are separate and a change in
    // one does not reach the other.
    static const QStringList keys = {"XiuRen", "Beautyleg", "LiGui", "IShow",
                                     "Ugirls", "SiMu",      "SSA"};
    return keys;
}

const QStringList &surnames()
{
    // With 36 entries here and 40 given names, one draw from each has 1,440 outcomes.
    static const QStringList words = {"林", "陈", "王", "李", "张", "刘", "杨", "赵", "周", "吴",
                                      "徐", "孙", "朱", "胡", "郭", "何", "高", "罗", "郑", "梁",
                                      "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾",
                                      "苏", "叶", "沈", "夏", "姜", "程"};
    return words;
}

const QStringList &givenNames()
{
    static const QStringList words = {
        "若溪", "晓雪", "思琪", "梦瑶", "雨桐", "可欣", "语嫣", "诗涵", "紫萱", "欣怡", "佳琪",
        "婉清", "梓涵", "雅静", "静怡", "梦洁", "雪儿", "安琪", "沐晴", "初夏", "小雨", "心怡",
        "芷若", "依依", "一诺", "星辰", "月儿", "芊芊", "琳琳", "娜娜", "甜甜", "悠悠", "朵朵",
        "妍希", "曼妮", "楚楚", "思彤", "慕青", "清歌", "南栀"};
    return words;
}

const QStringList &albumThemes()
{
    static const QStringList words = {
        "海边的夏日私房", "白衬衫与午后阳光", "复古旗袍",   "校园清新",     "温泉旅拍",
        "都市夜色",       "森系少女",         "雪国物语",   "古风汉服",     "花间絮语",
        "慵懒居家",       "职场丽人",         "运动活力",   "樱花季",       "秋日私语",
        "红裙",           "泳池派对",         "咖啡馆的午后", "蕾丝与珍珠",   "黑白光影",
        "落日余晖",       "雨后初晴",         "星空下",     "甜美女仆",     "空姐制服",
        "芭蕾之梦",       "湖畔清晨",         "酒店私房",   "薄纱",         "毛衣与暖阳"};
    return words;
}

const QStringList &places()
{
    // For 12 entries pick() takes next() % 12, so a raw value of 29 selects index 5; a thirteenth
    // entry would move the same draw to index 3.
    static const QStringList words = {"三亚", "丽江", "大理", "厦门", "青岛", "西双版纳",
                                      "杭州", "苏州", "成都", "长白山", "桂林", "巴厘岛"};
    return words;
}

} // namespace DemoVocabulary
