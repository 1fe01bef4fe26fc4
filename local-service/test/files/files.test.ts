import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { EICAR } from '../../src/families/files/rules.ts';
import { startService, type TestService } from '../helpers.ts';

let svc: TestService;
let token: string;

before(async () => {
  // scans wait until a test ends them, however slow the machine
  svc = await startService({ scanDelayMs: 600_000, maxUploadBytes: 64 * 1024, testControl: true });
  token = await svc.login('staff');
});
after(() => svc.close());
const finishScans = async () => assert.equal((await svc.call('POST', '/__control/files/finish-scans')).status, 200);

function form(fields: Record<string, string>, file?: { name: string; type: string; content: string | Uint8Array }): FormData {
  const f = new FormData();
  for (const [k, v] of Object.entries(fields)) f.append(k, v);
  if (file) f.append('file', new Blob([file.content as BlobPart], { type: file.type }), file.name);
  return f;
}

/** A small PDF with the given number of pages, each a filled square. */
function makePdf(pages: number): Buffer {
  const objects: string[] = [];
  const kids = Array.from({ length: pages }, (_, i) => `${3 + i * 2} 0 R`).join(' ');
  objects.push('<< /Type /Catalog /Pages 2 0 R >>');
  objects.push(`<< /Type /Pages /Kids [${kids}] /Count ${pages} >>`);
  for (let i = 0; i < pages; i++) {
    const stream = `0.2 0.5 0.8 rg ${20 + i * 10} 20 60 60 re f`;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 120 120] /Contents ${4 + i * 2} 0 R >>`);
    objects.push(`<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`);
  }
  let out = '%PDF-1.4\n';
  const offsets: number[] = [];
  objects.forEach((o, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const off of offsets) out += `${String(off).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

describe('files/upload', () => {
  test('stores the file and serves it back at the address it answers', async () => {
    const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3, 4, 5]);
    const res = await svc.call('POST', '/api/files/upload', { token, form: form({}, { name: '线路 图片.png', type: 'image/png', content: bytes }) });
    assert.equal(res.status, 200, res.text);
    const d = res.json.data;
    assert.equal(d.file_name, '线路 图片.png');
    assert.equal(d.size, bytes.length);
    assert.match(d.url, /^\/uploads\/[0-9a-f-]{36}\//);
    assert.equal(d.file_url, d.url);
    assert.equal(d.preview_url, d.url);
    const got = await fetch(svc.base + d.url);
    assert.equal(got.status, 200);
    assert.equal(got.headers.get('content-type'), 'image/png');
    assert.match(got.headers.get('content-disposition') ?? '', /^inline/);
    assert.deepEqual(new Uint8Array(await got.arrayBuffer()), bytes);
  });

  test('a type that could run in the page is only offered as a download', async () => {
    const res = await svc.call('POST', '/api/files/upload', { token, form: form({}, { name: 'x.html', type: 'text/html', content: '<script>alert(1)</script>' }) });
    const got = await fetch(svc.base + res.json.data.url);
    assert.equal(got.headers.get('content-type'), 'application/octet-stream');
    assert.match(got.headers.get('content-disposition') ?? '', /^attachment/);
    assert.equal(got.headers.get('x-content-type-options'), 'nosniff');
    assert.match(got.headers.get('content-security-policy') ?? '', /sandbox/);
  });

  test('a name of 200 characters, the most kept, is served back at its address', async () => {
    for (const name of [`${'a'.repeat(196)}.png`, `${'线'.repeat(196)}.png`, `${'b'.repeat(300)}.png`]) {
      const res = await svc.call('POST', '/api/files/upload', { token, form: form({}, { name, type: 'image/png', content: 'x' }) });
      assert.equal(res.json.data.file_name, name.slice(0, 200));
      assert.equal((await fetch(svc.base + res.json.data.url)).status, 200, name.slice(0, 20));
    }
  });

  test('folder parts of the name are dropped', async () => {
    const res = await svc.call('POST', '/api/files/upload', { token, form: form({}, { name: '../../etc/passwd', type: 'text/plain', content: 'x' }) });
    assert.equal(res.json.data.file_name, 'passwd');
  });

  const failures: [string, () => FormData | undefined, number, (json: any) => void][] = [
    ['no file', () => form({ note: 'x' }), 400, (j) => assert.equal(j.errors[0].field, 'file')],
    ['an empty file', () => form({}, { name: 'a.txt', type: 'text/plain', content: '' }), 400, (j) => assert.equal(j.errors[0].tag, 'required')],
    ['a file over the limit', () => form({}, { name: 'big.bin', type: 'application/octet-stream', content: new Uint8Array(65 * 1024) }), 413, (j) => assert.equal(j.code, 413)],
  ];
  for (const [name, make, status, check] of failures) {
    test(`refuses ${name}`, async () => {
      const res = await svc.call('POST', '/api/files/upload', { token, form: make() });
      assert.equal(res.status, status, res.text);
      check(res.json);
    });
  }

  test('refuses more than one file', async () => {
    const f = form({}, { name: 'a.txt', type: 'text/plain', content: 'a' });
    f.append('file', new Blob(['b'], { type: 'text/plain' }), 'b.txt');
    const res = await svc.call('POST', '/api/files/upload', { token, form: f });
    assert.equal(res.status, 400);
    assert.equal(res.json.message, '一次只能上传一个文件');
  });

  test('the download name survives quotes and brackets', async () => {
    const res = await svc.call('POST', '/api/files/upload', { token, form: form({}, { name: "it's (1).png", type: 'image/png', content: 'x' }) });
    const got = await fetch(svc.base + res.json.data.url);
    assert.equal(got.headers.get('content-disposition'), "inline; filename*=UTF-8''it%27s%20%281%29.png");
  });

  test('refuses a body that is not a form', async () => {
    const res = await svc.call('POST', '/api/files/upload', { token, body: { file: 'x' } });
    assert.equal(res.status, 400);
    assert.equal(res.json.code, 400);
  });

  test('needs a signed-in user', async () => {
    const res = await svc.call('POST', '/api/files/upload', { form: form({}, { name: 'a.txt', type: 'text/plain', content: 'a' }) });
    assert.equal(res.status, 401);
  });

  test('an unknown file address is a 404', async () => {
    const res = await fetch(`${svc.base}/uploads/00000000-0000-4000-8000-000000000000/x.png`);
    assert.equal(res.status, 404);
  });
});

describe('files/controlled-upload and its scan status', () => {
  const upload = (content: string, scene = 'finance_payable_payment') =>
    svc.call('POST', '/api/files/controlled-upload', { token, form: form({ scene }, { name: '付款凭证.pdf', type: 'application/pdf', content }) });
  const status = (id: string) => svc.call('GET', `/api/files/controlled/${encodeURIComponent(id)}/scan-status`, { token });

  test('moves from pending to clean once its scan ends', async () => {
    const res = await upload('%PDF-1.4 voucher');
    assert.equal(res.status, 200, res.text);
    const d = res.json.data;
    assert.deepEqual(Object.keys(d).sort(), ['content_type', 'file_id', 'file_name', 'original_name', 'scan_status', 'scene', 'size'].sort());
    assert.equal(d.file_name, '付款凭证.pdf');
    assert.equal(d.content_type, 'application/pdf');
    assert.equal(d.scan_status, 'pending');
    const first = await status(d.file_id);
    assert.equal(first.json.data.scan_status, 'pending');
    assert.equal(first.json.data.status, 'pending');
    await finishScans();
    const later = await status(d.file_id);
    assert.equal(later.json.data.scan_status, 'clean');
    assert.equal(later.json.data.status, 'clean');
  });

  test('a file holding the anti-virus test text ends infected', async () => {
    const res = await upload(`%PDF-1.4 header ${EICAR} trailer`, 'finance_payable_payment');
    await finishScans();
    assert.equal((await status(res.json.data.file_id)).json.data.scan_status, 'infected');
  });

  test('the scene is required and must be a known one', async () => {
    const none = await svc.call('POST', '/api/files/controlled-upload', { token, form: form({}, { name: 'a.pdf', type: 'application/pdf', content: 'x' }) });
    assert.equal(none.status, 400);
    assert.deepEqual(none.json.errors.map((e: any) => [e.field, e.tag]), [['scene', 'required']]);
    const other = await upload('x', 'anything');
    assert.deepEqual(other.json.errors.map((e: any) => [e.field, e.tag]), [['scene', 'oneof']]);
  });

  test('controlled files are not served at an address', async () => {
    const res = await upload('%PDF-1.4 secret voucher');
    const got = await fetch(`${svc.base}/uploads/${res.json.data.file_id}/x.pdf`);
    assert.equal(got.status, 404);
  });

  test('unknown ids are 404 and the status needs a token', async () => {
    assert.equal((await status('../../users/current')).status, 404);
    const res = await upload('%PDF-1.4 x');
    const anon = await svc.call('GET', `/api/files/controlled/${res.json.data.file_id}/scan-status`);
    assert.equal(anon.status, 401);
  });
});

describe('files/upload-pdf-images', () => {
  test('turns every page into an image served back', async () => {
    const res = await svc.call('POST', '/api/files/upload-pdf-images', {
      token,
      form: form({}, { name: '行程.pdf', type: 'application/pdf', content: makePdf(2) }),
    });
    assert.equal(res.status, 200, res.text);
    const d = res.json.data;
    assert.equal(d.page_count, 2);
    assert.deepEqual(d.images.map((i: any) => i.page), [1, 2]);
    assert.deepEqual(d.urls, d.images.map((i: any) => i.url));
    for (const img of d.images) {
      const got = await fetch(svc.base + img.url);
      assert.equal(got.status, 200);
      assert.equal(got.headers.get('content-type'), 'image/png');
      const bytes = Buffer.from(await got.arrayBuffer());
      assert.deepEqual(bytes.subarray(0, 8), PNG_SIGNATURE);
    }
  });

  test('refuses what is not a PDF, and a broken PDF, storing neither', async () => {
    const stored = () => (svc.running.db.prepare('SELECT COUNT(*) AS n FROM files').get() as { n: number }).n;
    const before = stored();
    const notPdf = await svc.call('POST', '/api/files/upload-pdf-images', { token, form: form({}, { name: 'a.pdf', type: 'application/pdf', content: 'hello' }) });
    assert.equal(notPdf.status, 400);
    assert.equal(notPdf.json.message, '仅支持上传 PDF 文件');
    const broken = await svc.call('POST', '/api/files/upload-pdf-images', { token, form: form({}, { name: 'b.pdf', type: 'application/pdf', content: '%PDF-1.4\n%%EOF' }) });
    assert.equal(broken.status, 400);
    assert.match(broken.json.message, /PDF/);
    assert.equal(stored(), before);
  });
});
