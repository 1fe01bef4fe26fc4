import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openDatabase } from '../src/db.ts';
import { shanghaiDate } from '../src/dates.ts';
import { nextNumber } from '../src/numbers.ts';
import { useResetService } from './helpers.ts';

describe('record numbers', () => {
  test('one counter per prefix and day: never twice, held numbers stepped over, kept in the data file', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'numbers-'));
    const file = path.join(dir, 'data.sqlite');
    try {
      const db = openDatabase(file);
      const held = new Set(['TK20261217002']);
      const cases: [string, string, Parameters<typeof nextNumber>[2], string][] = [
        ['first of a day', 'TK', { day: '20261217', width: 3 }, 'TK20261217001'],
        ['a held number is stepped over', 'TK', { day: '20261217', width: 3, taken: (n) => held.has(n) }, 'TK20261217003'],
        // the record holding 003 may be gone: its number is not given again
        ['after a deletion', 'TK', { day: '20261217', width: 3, taken: () => false }, 'TK20261217004'],
        ['another day starts at one', 'TK', { day: '20261218', width: 3 }, 'TK20261218001'],
        ['another prefix has its own series', 'SP', { day: '20261217' }, 'SP202612170001'],
        ['no day part', 'WXM', { day: '' }, 'WXM0001'],
      ];
      for (const [name, prefix, shape, expected] of cases) assert.equal(nextNumber(db, prefix, shape), expected, name);
      db.close();
      const again = openDatabase(file);
      assert.equal(nextNumber(again, 'TK', { day: '20261217', width: 3 }), 'TK20261217005', 'after a restart');
      // the default day is the agency's (Asia/Shanghai), whatever the machine's zone
      const before = shanghaiDate().replace(/-/g, '');
      const made = nextNumber(again, 'GP', { width: 5 });
      const after = shanghaiDate().replace(/-/g, '');
      assert.ok([`GP${before}00001`, `GP${after}00001`].includes(made), made);
      again.close();
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('numbers made in one moment', () => {
  const { service, data } = useResetService(['admin']);
  const control = (p: string, body: unknown) =>
    fetch(`${service().base}/__control/${p}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());

  test('payments confirmed together get receipt numbers of their own', async () => {
    const pending = (await data('admin', 'GET', '/api/orders?per_page=100')).data.find((o: any) => o.remaining_amount >= 300 && !['cancelled', 'revoked', 'refunded'].includes(o.status));
    assert.ok(pending, 'an order with money open');
    for (const amount of [100, 100, 100]) await data('admin', 'POST', `/api/orders/${pending.order_id}/payments`, { amount, payment_method: 'cash' });
    await control('orders/confirm-payments', { order_id: pending.order_id });
    const read = await data('admin', 'GET', `/api/orders/${pending.order_id}`);
    const receipts = read.payments.filter((p: any) => p.status === 'confirmed').map((p: any) => p.receipt_no);
    assert.ok(receipts.length >= 3);
    assert.equal(new Set(receipts).size, receipts.length, receipts.join(', '));
  });
});
