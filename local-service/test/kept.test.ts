import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openDatabase, untilChanged } from '../src/db.ts';
import { allRecords, insertRecord, updateRecord } from '../src/records.ts';

test('a kept list is built again after every change: a write, a write undone, a commit of another connection', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kept-'));
  const file = path.join(dir, 'data.sqlite');
  const db = openDatabase(file);
  const other = openDatabase(file);
  try {
    let builds = 0;
    const names = () => untilChanged(db, 'names', () => (builds++, allRecords(db, 'things').map((r) => String(r.data.name))));
    insertRecord(db, 'things', 'a', { name: '甲' });
    assert.deepEqual([names(), names(), builds], [['甲'], ['甲'], 1], 'kept while nothing changes');
    updateRecord(db, 'things', 'a', { name: '乙' });
    assert.deepEqual(names(), ['乙']);
    assert.throws(() => db.transaction(() => {
      updateRecord(db, 'things', 'a', { name: '撤销' });
      assert.deepEqual(names(), ['撤销'], 'inside the write: what it wrote');
      throw new Error('undone');
    })(), /undone/);
    assert.deepEqual(names(), ['乙'], 'the undone write is not kept');
    insertRecord(other, 'things', 'b', { name: '丙' });
    assert.deepEqual(names(), ['乙', '丙'], 'another connection\'s commit');
    // shared by every caller: a change in place, however deep, throws
    const kept = untilChanged(db, 'records', () => allRecords(db, 'things').map((r) => ({ ...r.data, tags: ['a'] })));
    assert.throws(() => (kept[0]!.tags as string[]).push('b'), TypeError);
    assert.throws(() => { (kept[0] as Record<string, unknown>).name = '改'; }, TypeError);
  } finally {
    other.close();
    db.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
