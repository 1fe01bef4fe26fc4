// Small pages for proving the layout check: a clean page, and one page per
// fault, each with the kind of finding the check must give (null: none);
// `setup`, where given, is script run in the page once it is loaded.
// They fit a window of 900 × 600 and are loaded by the browser and the
// desktop suites alike.

const page = (body, css = '') => `<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>版面检查</title><style>
  html, body { margin: 0; height: 100%; font: 14px/1.6 sans-serif; color: #172033; background: #fff; }
  main { display: block; width: 820px; padding: 16px; box-sizing: border-box; }
  .panel { width: 760px; border: 1px solid #dfe8f4; padding: 12px; box-sizing: border-box; }
  ::-webkit-scrollbar { width: 10px; height: 10px; }
  ::-webkit-scrollbar-thumb { background: #2f8cf0; border-radius: 10px; }
  ${css}
</style></head><body>${body}</body></html>`

const clean = `
  <main>
    <h1>管理员工作台</h1>
    <p>组织管理与系统运营，每个部分都能看到。</p>
    <button type="button">新建员工</button>
    <div class="panel" style="height: 160px; overflow: auto">
      ${Array.from({ length: 12 }, (_, i) => `<p>第 ${i + 1} 条待办：跟进客户并补充记录</p>`).join('')}
    </div>
    <div class="panel" style="overflow-x: auto">
      <table style="width: 1200px"><tr><td>员工</td><td>订单数</td><td>交易额</td><td>跟进客户</td><td>回款额</td></tr></table>
    </div>
    <p class="shortened" style="width: 200px; overflow: hidden; white-space: nowrap; text-overflow: ellipsis">一段很长很长的说明文字在这里被省略号截断显示</p>
  </main>`

export const layoutFixtures = [
  { name: 'clean', expect: null, html: page(clean) },
  {
    // text under a solid dialog or a sticky column is hidden, not overlapping
    name: 'layered',
    expect: null,
    html: page(`${clean}<div role="dialog" style="position: fixed; left: 40px; top: 60px; width: 420px; padding: 16px; background: #fff; border: 1px solid #dfe8f4">
      <h2>账号设置</h2><p>在页面文字之上的对话框</p><button type="button">保存资料</button></div>`),
  },
  { name: 'no-glyph', expect: 'no-glyph', html: page(`${clean}<p>\uE100\uE101\uE102</p>`) },
  {
    name: 'clipped',
    expect: 'clipped',
    html: page(`<main><h1>本店工作台</h1><button type="button">维护本店资料</button>
      <div class="panel" style="height: 70px; overflow: hidden">
        <p>第一行内容</p><p>第二行内容</p><p>第三行内容，看不到</p><p>第四行内容，看不到</p>
      </div></main>`),
  },
  {
    name: 'unreachable',
    expect: 'unreachable',
    // the window itself never scrolls and nothing inside scrolls either
    html: page(
      `<main><h1>财务工作台</h1><button type="button">新增收款</button><div style="height: 1600px"></div><p>页面底部的“我的待办”</p></main>`,
      'html { overflow: hidden }',
    ),
  },
  {
    name: 'unreachable-before-origin',
    expect: 'unreachable',
    html: page(`<main><h1>经营趋势</h1><button type="button">查看员工</button>
      <div class="panel" style="height: 120px; overflow: auto"><p style="margin-top: -60px">滚动起点之前的内容</p>${'<p>记录</p>'.repeat(8)}</div></main>`),
  },
  {
    name: 'no-scrollbar',
    expect: 'no-scrollbar',
    html: page(
      `<main><h1>员工经营统计</h1><button type="button">查看员工</button>
      <div class="panel bare" style="overflow-x: auto"><table style="width: 1200px"><tr><td>排名</td><td>员工</td><td>订单数</td><td>交易额</td><td>回款额</td></tr></table></div></main>`,
      '.bare { scrollbar-width: none } .bare::-webkit-scrollbar { display: none }',
    ),
  },
  {
    name: 'covered',
    expect: 'covered',
    html: page(`<main><h1>财务流水看板</h1><button type="button">导出流水</button>
      <div class="panel" style="width: 420px; overflow-x: auto"><table style="width: 900px; border-collapse: separate"><tr>
        <td style="position: sticky; left: 0; background: #fff; width: 360px">很长的事项说明，占去了卡片的大部分宽度，其余各列只能从旁边的缝隙里滚过</td>
        <td>门店</td><td>业务类型</td><td>金额</td><td>状态</td></tr></table></div></main>`),
  },
  {
    // an empty table's "no data" line stays in place as wide as the box: no column, nothing covered
    name: 'empty-table',
    expect: null,
    html: page(`<main><h1>审批列表</h1><button type="button">新建审批</button>
      <div class="panel" style="width: 420px; overflow-x: auto"><div style="width: 900px; height: 1px"></div>
        <div style="position: sticky; left: 0; width: 420px; background: #fff; text-align: center">暂无审批</div></div></main>`),
  },
  {
    // the amount's "￥" shows beside the 操作 column that stays in place, its figure beneath it
    name: 'under-fixed',
    expect: 'under-fixed',
    html: page(`<main><h1>应付管理</h1><button type="button">新增应付</button>
      <div class="panel" style="overflow-x: auto"><table style="width: 1000px; table-layout: fixed; border-collapse: separate; border-spacing: 0"><tr>
        <td style="width: 300px">应付项目：地接费用</td><td style="width: 300px">供应商：云南山水</td><td style="width: 240px">￥12,800.00 应付金额</td>
        <td style="width: 160px; position: sticky; right: 0; background: #fff">详情 付款</td></tr></table></div></main>`),
  },
  {
    // scrolled sideways, columns slide under the one that stays in place: that is the scroll, no fault
    name: 'scrolled-under-fixed',
    expect: null,
    html: page(`<main><h1>意向客户</h1><button type="button">登记意向客户</button>
      <div class="panel scrolled" style="overflow-x: auto"><table style="width: 1000px; table-layout: fixed; border-collapse: separate; border-spacing: 0"><tr>
        <td style="width: 60px; position: sticky; left: 0; background: #fff">选择</td><td style="width: 100px">导入线索甲</td>
        <td style="width: 140px">13700003333</td><td style="width: 700px">抖音 三亚 2 人</td></tr></table></div></main>`),
    setup: "document.querySelector('.scrolled').scrollLeft = 130",
  },
  {
    // a table taller than the window with its sideways bar pinned to the window's bottom edge:
    // rows pass beneath the bar as the page scrolls, the bar is no column
    name: 'under-pinned-bar',
    expect: null,
    html: page(`<main><h1>旅游订单</h1><button type="button">导出数据</button>
      <div class="panel" style="padding: 0; overflow: clip"><div class="wrap" style="overflow-x: auto">
        <table style="width: 1200px; border-spacing: 0">${Array.from({ length: 30 }, (_, i) => `<tr style="height: 30px"><td style="padding: 0 1px">2026-12-${String((i % 28) + 1).padStart(2, '0')}</td><td>第 ${i + 1} 笔订单</td><td>￥${(i + 1) * 100}.00</td></tr>`).join('')}</table></div>
        <div class="scrollbar horizontal" style="position: sticky; left: 6px; bottom: 2px; height: 40px; margin: -40px 6px 0"><div style="width: 300px; height: 100%; background: #2f8cf0; opacity: 0.45"></div></div></div></main>`,
    '.wrap { scrollbar-width: none } .wrap::-webkit-scrollbar { display: none }'),
  },
  {
    // a table taller than the window: the bar under its last row is below the window's bottom edge
    name: 'bar-out-of-view',
    expect: 'bar-out-of-view',
    html: page(`<main><h1>收支明细</h1><button type="button">新增收支</button>
      <div class="panel" style="overflow-x: auto"><table style="width: 1200px">
        ${Array.from({ length: 30 }, (_, i) => `<tr><td>第 ${i + 1} 笔</td><td>门店收款</td><td>￥${(i + 1) * 100}.00</td><td>已确认</td></tr>`).join('')}
      </table></div></main>`),
  },
  {
    // a new 14-character approval number in a column sized for the old 12
    name: 'wrapped',
    expect: 'wrapped',
    html: page(`<main><h1>审批管理</h1><button type="button">发起审批</button>
      <table><tr><td class="keep-line" style="width: 90px; max-width: 90px"><span style="white-space: normal; word-break: break-all">AP202612170001</span></td><td>差旅报销</td></tr></table></main>`),
  },
  {
    name: 'overlap',
    expect: 'overlap',
    html: page(`<main><h1>账号</h1><button type="button" class="card" style="display: flex; flex-direction: column; width: 200px">
      <strong style="font-size: 13px">王海燕</strong><span style="font-size: 12px; margin-top: -16px">店长</span></button></main>`),
  },
  {
    name: 'overlap-svg',
    expect: 'overlap',
    html: page(`<main><h1>经营趋势</h1><button type="button">刷新</button>
      <svg viewBox="0 0 630 205" width="630" height="205" style="font-size: 10px">
        <text x="50" y="40" text-anchor="end">¥27.7万</text><text x="58" y="38" text-anchor="middle">¥27.7万</text>
      </svg></main>`),
  },
  {
    name: 'narrow-main',
    expect: 'narrow-main',
    html: page(`<main><div style="width: 160px"><h1>本店工作台</h1><p>门店经营、团队和客户协同</p><button type="button">维护本店资料</button></div></main>`),
  },
  {
    name: 'dead-end',
    expect: 'dead-end',
    html: page(`<main><h2>此页面尚未开放</h2><button type="button">退出登录</button></main>`),
  },
  { name: 'dead-end-empty', expect: 'dead-end', html: page('<main></main>') },
]

/** The fixtures' window size. */
export const FIXTURE_VIEWPORT = { width: 900, height: 600 }
