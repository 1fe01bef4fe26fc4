// The permission catalogue: every group with its menu code and its codes, in editor order.
export interface PermissionGroup {
  key: string;
  label: string;
  menu: string;
  codes: string[];
}

export const permissionGroups: PermissionGroup[] = [
  { key: "dashboard", label: "工作台", menu: "/dashboard", codes: ["dashboard.view"] },
  { key: "message", label: "消息通知", menu: "/messages", codes: ["message.view", "message.read", "message.delete", "message.send", "message.type.view", "message.type.create", "message.type.update", "message.type.delete", "message.template.view", "message.template.create", "message.template.update", "message.template.delete", "message.log.view", "message.statistics.view", "message.rule.view", "message.rule.update", "message.sms.account.view", "message.sms.ledger.view", "message.sms.record.view", "message.sms.record.sensitive.view"] },
  { key: "employee", label: "员工管理", menu: "/employees", codes: ["employee.view", "employee.create", "employee.update", "employee.delete", "employee.import", "employee.export", "employee.sales_statistics_view", "employee.sales_task", "account.view", "account.create", "account.create_store", "account.update", "account.delete", "account.reset_password"] },
  { key: "store", label: "门店管理", menu: "/stores", codes: ["store.view", "store.create", "store.update", "store.delete", "store.assign_employee", "store.statistics.view", "store.merge", "store.profile.update", "store.member.view", "store.member.manage"] },
  { key: "customer", label: "客户列表", menu: "/customers", codes: ["customer.view", "customer.view_store", "customer.view_all", "customer.create", "customer.update", "customer.delete", "customer.import", "customer.export", "customer.follow_up", "customer.batch_delete", "customer.batch_assign", "customer.batch_update_store"] },
  { key: "customer-balance", label: "客户详情余额", menu: "/customers", codes: ["customer_balance.view", "customer_balance.adjust"] },
  { key: "customer-pool", label: "公海", menu: "/customer-pool", codes: ["customer_pool.view", "customer_pool.claim", "customer_pool.rules_update", "customer_pool.log_view", "customer_pool.update", "customer_pool.batch_delete", "customer_pool.batch_assign"] },
  { key: "intent-customer", label: "意向客户", menu: "/intent-customers", codes: ["intent_customer.view", "intent_customer.create", "intent_customer.update", "intent_customer.delete", "intent_customer.assign", "intent_customer.follow_up", "intent_customer.convert", "intent_customer.import", "intent_customer.export"] },
  { key: "coupon", label: "礼品优惠券", menu: "/coupons", codes: ["coupon.view", "coupon.create", "coupon.update", "coupon.delete", "coupon.distribute", "coupon.redeem", "gift.view", "gift.create", "gift.update", "gift.delete", "coupon_package.view", "coupon_package.create", "coupon_package.update", "coupon_package.delete", "coupon_package.status", "coupon_package.issue", "coupon_package.bind"] },
  { key: "marketing", label: "会销活动", menu: "/huixiao/events", codes: ["huixiao.view", "huixiao.create", "huixiao.update", "huixiao.delete", "huixiao.invite", "huixiao.checkin", "huixiao.invitation.delete", "huixiao.stats"] },
  { key: "premium-customer", label: "优品客户", menu: "/huixiao/premium-customers", codes: ["premium_customer.view", "premium_customer.update", "premium_customer.delete"] },
  { key: "product", label: "旅游线路", menu: "/products", codes: ["product.view", "product.settlement_price", "product.create", "product.update", "product.delete", "product.export", "product.type_setting", "file.view", "file.create"] },
  { key: "tour-departure", label: "团期计划", menu: "/tour-departures", codes: ["tour_departure.view", "tour_departure.create", "tour_departure.update", "tour_departure.delete", "tour_departure.export", "tour_departure.capacity_confirm"] },
  { key: "scattered-tour", label: "散客计划", menu: "/scattered-tour-plans", codes: ["scattered_tour_plan.view", "scattered_tour_plan.confirm"] },
  { key: "ground-agent", label: "供应商管理", menu: "/ground-agents", codes: ["ground_agent.view", "ground_agent.create", "ground_agent.update", "ground_agent.delete", "ground_agent.bank_account.view", "ground_agent.bank_account.manage", "ground_agent.bank_account.full_view", "ground_vehicle.view", "ground_vehicle.create", "ground_vehicle.update", "ground_vehicle.delete"] },
  { key: "order", label: "订单管理", menu: "/orders", codes: ["order.view", "order.view_store", "order.view_all", "order.create", "order.create_store_customers", "order.create_all_customers", "order.update", "order.delete", "order.export", "order.refund.view", "order.refund.create", "order.refund.to_balance", "order.payment_voucher.view", "order.payment_voucher.upload"] },
  { key: "goods", label: "商品管理", menu: "/goods/products", codes: ["goods.view", "goods.create", "goods.update", "goods.delete", "goods.export", "goods.import", "goods.batch.update", "goods.price.manage"] },
  { key: "goods-purchase", label: "商品入库", menu: "/goods/purchases", codes: ["goods.purchase.view", "goods.purchase.create", "goods.purchase.confirm"] },
  { key: "goods-supplier", label: "商品供应商", menu: "/goods/suppliers", codes: ["goods.supplier.view", "goods.supplier.create", "goods.supplier.update"] },
  { key: "goods-inventory", label: "库存台账", menu: "/goods/inventory", codes: ["goods.inventory.view", "goods.inventory.adjust"] },
  { key: "goods-order", label: "商品订单", menu: "/goods/orders", codes: ["goods_order.price.override", "goods_order.analytics", "goods_order.margin", "goods_order.view", "goods_order.create", "goods_order.payment", "goods_order.update", "goods_order.cancel", "goods_order.fulfill", "goods_order.refund", "goods_order.export", "goods_order.refund.to_balance", "goods_order.outbox.replay"] },
  { key: "finance", label: "收支明细", menu: "/finance", codes: ["finance.view", "finance.create", "finance.update", "finance.delete", "finance.export", "finance.audit", "finance.payable.view", "finance.payable.pay", "finance.payment_voucher.view", "finance.payment_voucher.upload"] },
  { key: "order-settlement", label: "订单经营结算", menu: "/finance/operating-report", codes: ["finance.order_settlement.view", "finance.order_settlement.precheck", "finance.order_settlement.finalize", "finance.order_settlement.revise"] },
  { key: "product-base-cost", label: "线路基础成本", menu: "/products", codes: ["finance.product_base_cost.view", "finance.product_base_cost.manage", "finance.product_base_cost.reallocate", "finance.product_base_cost.void", "finance.product_base_cost.revise"] },
  { key: "receiving-account", label: "收款账户", menu: "/finance/receiving-accounts", codes: ["finance.receiving_account.view", "finance.receiving_account.manage", "finance.receiving_account.use", "finance.receiving_account.reconcile"] },
  { key: "payment-configuration", label: "支付配置", menu: "/finance/payment-configurations", codes: ["payment.channel.view", "payment.channel.configure", "payment.transaction.view", "payment.transaction.query", "payment.callback.view", "payment.order.create"] },
  { key: "wechat-merchant", label: "微信商户开通", menu: "/finance/wechat-merchant", codes: ["payment.merchant.view", "payment.merchant.apply", "payment.merchant.sensitive.view"] },
  { key: "cost-claim", label: "成本报账", menu: "/tour-departures", codes: ["tour_cost_claim.create", "tour_cost_claim.view", "tour_cost_claim.withdraw", "finance.payable.audit"] },
  { key: "receivable-plan", label: "回款计划", menu: "/finance/receivable-plan", codes: ["receivable_plan.view"] },
  { key: "salary", label: "薪资管理", menu: "/salary", codes: ["salary.view", "salary.create", "salary.update", "salary.delete", "salary.export", "salary.pay", "salary.item.manage", "salary.calculate", "salary.approve", "salary.close", "salary.commission_rule.manage", "salary.plan_assignment.manage", "salary.source_rule.manage", "salary.source.sync", "salary.source.view"] },
  { key: "invoice", label: "发票管理", menu: "/invoices", codes: ["invoice.view", "invoice.create", "invoice.update", "invoice.delete", "invoice.export"] },
  { key: "approval", label: "审批管理", menu: "/approvals", codes: ["approval.view", "approval.create", "approval.update", "approval.decide", "approval.type_setting", "approval.delegate.manage", "approval.audit.view", "leave.view", "leave.create", "leave.update", "leave.return", "leave.balance.manage"] },
  { key: "attendance", label: "考勤管理", menu: "/attendance", codes: ["attendance.view", "attendance.create", "attendance.update", "attendance.schedule.manage", "attendance.adjustment.create", "attendance.exception.manage", "attendance.month.close", "attendance.month.unlock", "attendance.export"] },
  { key: "work-report", label: "工作报表", menu: "/work-reports", codes: ["work_report.view", "work_report.create", "work_report.update", "work_report.delete", "work_report.template.manage", "work_report.review", "work_report.analytics.view", "oa.notification.manage"] },
  { key: "department", label: "部门管理", menu: "/departments", codes: ["department.view", "department.create", "department.update", "department.delete"] },
  { key: "role", label: "角色权限", menu: "/roles", codes: ["role.view", "role.create", "role.update", "role.delete"] },
  { key: "settings", label: "企业设置", menu: "/settings", codes: ["settings.view", "settings.update"] },
  { key: "ticket", label: "支持工单", menu: "/tickets", codes: ["ticket.view", "ticket.create", "ticket.update", "ticket.delete", "ticket.assign", "ticket.close", "ticket.reply", "ticket.satisfaction"] },
  { key: "operation-log", label: "操作日志", menu: "/operation-logs", codes: ["operation_log.view", "operation_log.export", "operation_log.delete"] },
];

export const allPermissionCodes: string[] = [...new Set(permissionGroups.flatMap((g) => g.codes))];

/** Menu codes of a set of permission codes, in catalogue order, as the role editor derives them. */
export function menusFor(codes: readonly string[]): string[] {
  const held = new Set(codes);
  const menus: string[] = [];
  const add = (m: string) => {
    if (!menus.includes(m)) menus.push(m);
  };
  for (const g of permissionGroups) {
    if (g.codes.some((c) => held.has(c))) add(g.menu);
  }
  if (held.has('goods.inventory.adjust')) add('/goods/stocktakes');
  if (held.size > 0) add('/dashboard');
  return menus;
}
