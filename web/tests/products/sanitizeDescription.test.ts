// @vitest-environment jsdom
// happy-dom parses too loosely for the cleaner; jsdom is the document model it is built for
import { describe, expect, test } from 'vitest'
import { isImageAddress, isLinkAddress } from '../../products/route/addresses'
import { sanitizeDescription } from '../../products/route/sanitizeDescription'

const PNG = 'data:image/png;base64,iVBORw0KGgo='
const ALT = 'alt="线路描述图片"'

describe('route description cleaner', () => {
  test.each<[string, string, string]>([
    ['attributes go, alignment stays', '<p onclick="x()" style="color: red; text-align: center" class="c" data-a="1">居中</p>', '<p style="text-align: center;">居中</p>'],
    ['alignment from align', '<div align="RIGHT">右</div>', '<div style="text-align: right;">右</div>'],
    ['unknown alignment dropped', '<h2 style="text-align: start">题</h2>', '<h2>题</h2>'],
    ['no alignment on a span', '<span style="text-align:center">字</span>', '<span>字</span>'],
    ['a table unwrapped', '<table><thead><tr><th>H</th></tr></thead><tbody><tr><td>A</td></tr></tbody></table>', 'HA'],
    ['script dropped with content', '<script>alert(1)</script>B', 'B'],
    ['each dropped element', '<style>p{}</style><iframe>i</iframe><object>o</object><embed><template><p>t</p></template><noscript>n</noscript><base href="https://x/"><meta name="a"><link rel="x">C', 'C'],
    ['comments removed', '<p>a<!-- hidden -->b</p>', '<p>ab</p>'],
    ['svg dropped with its text', '<p>x<svg><text>svg字</text><a href="https://a.example/">s</a></svg>y</p>', '<p>xy</p>'],
    ['math dropped with its text', '<math><mi>m</mi></math>z', 'z'],
    ['other elements unwrapped, children cleaned', '<section><font color="red"><b onmouseover="1">粗</b></font></section>', '<b>粗</b>'],
    ['blob image removed', '<p><img src="blob:https://a/1">图</p>', '<p>图</p>'],
    ['https image keeps src and alt only', '<img src="https://cdn.example/a.png" width="30" alt="x">', `<img src="https://cdn.example/a.png" ${ALT}>`],
    ['data image of an allowed type', `<img src="${PNG}">`, `<img src="${PNG}" ${ALT}>`],
    ['svg data image removed', '<img src="data:image/svg+xml;base64,PHN2Zz4=">', ''],
    ['script link loses its address', '<a href="javascript:alert(1)" onclick="x">点</a>', '<a>点</a>'],
    ['web link opens apart', '<a href="https://example.com/x" target="_self" rel="opener">站</a>', '<a href="https://example.com/x" target="_blank" rel="noopener noreferrer">站</a>'],
    ['pdf data link kept, image data link not', '<a href="data:application/pdf;base64,JVBE">p</a><a href="data:image/png;base64,AA">q</a>', '<a href="data:application/pdf;base64,JVBE" target="_blank" rel="noopener noreferrer">p</a><a>q</a>'],
    ['lists and breaks kept, trimmed', '  <ul><li>一<br>二</li></ul><ol><li>三</li></ol>  ', '<ul><li>一<br>二</li></ul><ol><li>三</li></ol>'],
  ])('%s', (_what, html, cleaned) => expect(sanitizeDescription(html)).toBe(cleaned))

  test('what is not text gives nothing', () => {
    expect([null, undefined, 5, ''].map(sanitizeDescription)).toEqual(['', '', '', ''])
  })

  test.each<[string, boolean, boolean]>([
    ['https://a.example/x.png', true, true],
    ['HTTP://a.example/', true, true],
    ['  https://a.example/', true, true],
    ['', false, false],
    ['blob:https://a/1', false, false],
    ['JavaScript:alert(1)', false, false],
    ['\u0001javascript:alert(1)', false, false],
    ['vbscript:x', false, false],
    ['ftp://a.example/', false, false],
    ['/files/a.png', false, false],
    [PNG, true, false],
    ['data:image/JPEG;base64,AA', true, false],
    ['data:image/svg+xml;base64,AA', false, false],
    ['data:image/png,AA', false, false],
    ['data:application/pdf;base64,JVBE', false, true],
  ])('address %j: image %s, link %s', (address, image, link) => {
    expect([isImageAddress(address), isLinkAddress(address)]).toEqual([image, link])
  })
})
